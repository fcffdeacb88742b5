// Whole discs: --list, data tracks, --rip-all, playing a drive and its status line. cda-play's own
// code runs in the test's process, with the real module, over an in-memory drive: no image the
// project writes holds a data track, and only such a drive fails the reads of one track on demand.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "bin_cue_drive.h"
#include "device_layer.h"
#include "e2e_support.h"
#include "memory_drive.h"
#include "player.h"
#include "scratch_dir.h"
#include "stop.h"

namespace {

using namespace e2e;
using cda_test::run_player;

// Track 3 is a data track.
const std::vector<uint32_t> TRACK_SECTORS = {600, 400, 500, 350};
// The running sums of TRACK_SECTORS around track 2: it starts after the 600 sectors of track 1 and
// ends before sector 600 + 400. Whoever changes the lengths above must change these too, since the
// read failures below are aimed with them.
constexpr uint32_t TRACK2_START = 600, TRACK2_END = 1000;

// Mounts the four-track disc as D: and returns the drive, so that a test can make its reads or its
// table fail and compare its image with what was ripped. The caller unmounts it.
std::shared_ptr<cda_platform::memory_drive> mount_disc()
{
    // Only the image of the pattern disc is used. Its table of contents is replaced by the one
    // built here, which marks a data track.
    auto pattern = cda_platform::make_pattern_disc(TRACK_SECTORS);
    std::vector<cda_platform::track_layout> tracks;
    uint32_t lba = 0;
    for (size_t i = 0; i < TRACK_SECTORS.size(); ++i) {
        // The tracks lie end to end, at sectors 0, 600, 1000 and 1500. Index 2, which is track 3,
        // gets the data flag.
        tracks.push_back({lba, i == 2});
        lba += TRACK_SECTORS[i];
    }
    auto drive = std::make_shared<cda_platform::memory_drive>(1, tracks, pattern->image());
    cda_platform::mount('D', drive);
    return drive;
}

// Cuts `sectors` raw sectors out of the drive's image, starting at disc address `from`, as the
// bytes a rip should hold. The range must lie within the image: nothing here checks it.
std::vector<uint8_t> disc_bytes(const cda_platform::memory_drive &drive, uint32_t from,
                                uint32_t sectors)
{
    // Widened to 64 bits before the multiplication, so that the byte offset cannot wrap in 32
    // bits.
    auto begin = drive.image().begin() + static_cast<std::ptrdiff_t>(uint64_t{from} * SECTOR_BYTES);
    return std::vector<uint8_t>(
        begin, begin + static_cast<std::ptrdiff_t>(uint64_t{sectors} * SECTOR_BYTES));
}

// The memory disc, and the fixture's image (make_images.sh) with its DTS track, mounted
// by --drive or from the environment.
TEST(Disc, ListGivesEveryTrackAndTheLeadOut)
{
    // clang-format off
    const std::string memory_text =
        "musicbrainz: VriHUN_mLC9OIuM5iG7p3xMUjLo-\n"
        "freedb:      0d001804\n"
        "lookup:      http://musicbrainz.org/cdtoc/attach?id=VriHUN_mLC9OIuM5iG7p3xMUjLo-&tracks=4&toc=1+4+2000+150+750+1150+1650\n"
        "track    start    length  sectors  type   flags        codec\n"
        "    1        0  00:08.00      600  audio  -            cda_audio\n"
        "    2      600  00:05.25      400  audio  -            cda_audio\n"
        "    3     1000  00:06.50      500  data   -            -\n"
        "    4     1500  00:04.50      350  audio  -            cda_audio\n"
        "lead-out  1850  00:24.50\n";
    // The sectors in the lookup's toc are 150 higher than in the table, as they count from the
    // lead-in: track 7 at 2656 appears as 2806. Lengths are minutes, seconds and frames of 1/75 s,
    // so 301 sectors read 00:04.01.
    const std::string image_text =
        "musicbrainz: LTEaWVBa.iQOHIkgl2PiOV2N2Zg-\n"
        "freedb:      2f002907\n"
        "lookup:      http://musicbrainz.org/cdtoc/attach?id=LTEaWVBa.iQOHIkgl2PiOV2N2Zg-&tracks=7&toc=1+7+3257+150+600+1600+1900+2201+2503+2806\n"
        "track    start    length  sectors  type   flags        codec\n"
        "    1        0  00:06.00      450  audio  -            cda_audio\n"
        "    2      450  00:13.25     1000  audio  -            cda_audio\n"
        "    3     1450  00:04.00      300  audio  -            cda_audio\n"
        "    4     1750  00:04.01      301  audio  -            cda_audio\n"
        "    5     2051  00:04.02      302  audio  -            cda_audio\n"
        "    6     2353  00:04.03      303  audio  -            cda_audio\n"
        "    7     2656  00:06.01      451  audio  -            dca\n"
        "lead-out  3107  00:41.32\n";
    // One run of --list. The disc comes from memory, from a --drive option among the arguments, or
    // from the environment variable, and the output has to be the same byte for byte however the
    // same disc was given.
    struct list_case {
        const char *name;
        bool memory_disc;  // else the image
        std::vector<std::string> args;
        std::string env;  // CDA_DRIVE_D, or none
        std::string expected;
    };
    // The letter D: is given as "D:", "d" and "D:\" in turn, and the output names it D: each time.
    const list_case cases[] = {
        {"text", true, {"--list", "D:"}, "", memory_text},
        {"lower-case letter", true, {"--list", "d"}, "", memory_text},
        {"json", true, {"--list", "--json", "D:\\"}, "",
         "{\n"
         "  \"version\": 1,\n"
         "  \"drive\": \"D:\",\n"
         "  \"musicbrainz_id\": \"VriHUN_mLC9OIuM5iG7p3xMUjLo-\",\n"
         "  \"freedb_id\": \"0d001804\",\n"
         "  \"musicbrainz_lookup\": \"http://musicbrainz.org/cdtoc/attach?id=VriHUN_mLC9OIuM5iG7p3xMUjLo-&tracks=4&toc=1+4+2000+150+750+1150+1650\",\n"
         "  \"tracks\": [\n"
         "    {\"number\": 1, \"start_sector\": 0, \"length\": \"00:08.00\", \"sectors\": 600, \"type\": \"audio\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 2, \"start_sector\": 600, \"length\": \"00:05.25\", \"sectors\": 400, \"type\": \"audio\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 3, \"start_sector\": 1000, \"length\": \"00:06.50\", \"sectors\": 500, \"type\": \"data\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": null},\n"
         "    {\"number\": 4, \"start_sector\": 1500, \"length\": \"00:04.50\", \"sectors\": 350, \"type\": \"audio\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"}\n"
         "  ],\n"
         "  \"lead_out_sector\": 1850\n"
         "}\n"},
        {"an image", false, with_disc({"--list", "D:"}), "", image_text},
        {"an image from the environment", false, {"--list", "D:"}, image_path("disc.cue"), image_text},
        {"an image, json", false, with_disc({"--list", "--json", "D:"}), "",
         "{\n"
         "  \"version\": 1,\n"
         "  \"drive\": \"D:\",\n"
         "  \"musicbrainz_id\": \"LTEaWVBa.iQOHIkgl2PiOV2N2Zg-\",\n"
         "  \"freedb_id\": \"2f002907\",\n"
         "  \"musicbrainz_lookup\": \"http://musicbrainz.org/cdtoc/attach?id=LTEaWVBa.iQOHIkgl2PiOV2N2Zg-&tracks=7&toc=1+7+3257+150+600+1600+1900+2201+2503+2806\",\n"
         "  \"tracks\": [\n"
         "    {\"number\": 1, \"start_sector\": 0, \"length\": \"00:06.00\", \"sectors\": 450, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 2, \"start_sector\": 450, \"length\": \"00:13.25\", \"sectors\": 1000, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 3, \"start_sector\": 1450, \"length\": \"00:04.00\", \"sectors\": 300, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 4, \"start_sector\": 1750, \"length\": \"00:04.01\", \"sectors\": 301, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 5, \"start_sector\": 2051, \"length\": \"00:04.02\", \"sectors\": 302, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 6, \"start_sector\": 2353, \"length\": \"00:04.03\", \"sectors\": 303, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 7, \"start_sector\": 2656, \"length\": \"00:06.01\", \"sectors\": 451, \"type\": \"audio\", \"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"dca\"}\n"
         "  ],\n"
         "  \"lead_out_sector\": 3107\n"
         "}\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.memory_disc)
            mount_disc();
        if (!c.env.empty())
            setenv("CDA_DRIVE_D", c.env.c_str(), 1);
        // Taken before the run, since the working directory may already hold files; the run must
        // leave the same list.
        auto files_before = files_in(".");
        auto r = run_player(c.args);
        // Cleared straight after the run, so that the next case does not find its drive through
        // this one's image.
        unsetenv("CDA_DRIVE_D");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files_in("."), files_before) << "--list writes nothing";
        // Clears the drives of every source alike, whether the test mounted them or cda-play did,
        // before the open handles are counted.
        cda_platform::unmount_all();
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
    }
}

// The drive is there and mounted, and only the reading of its table fails. The listing is then one
// error line with nothing on stdout, rather than a table cut short.
TEST(Disc, ListOfADriveWithoutATableFails)
{
    auto drive = mount_disc();
    drive->fail_toc(true);
    auto r = run_player({"--list", "D:"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cda-play: cannot read the table of contents of the disc in D:\n");
}

// Asked for with --out and with --info, the data track gives the same message. The second path is
// in lower case with a forward slash, and the message still names track 3 of D: in the usual form.
TEST(Disc, ADataTrackIsNamedAsOne)
{
    std::string dir = work_dir();
    mount_disc();
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--out", dir + "/t.wav", "D:\\Track03.cda"}, {"--info", "d:/track03.cda"}}) {
        SCOPED_TRACE(args[0]);
        auto r = run_player(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "cda-play: track 3 of D: is a data track\n");
        // The refused --out leaves no file behind, not even an empty one.
        EXPECT_TRUE(files_in(dir).empty());
    }
}

// Rips the four-track disc with and without a failing track 2 and builds the whole expected stderr
// and file list track by track. Track 4 is checked like the others, so the rip is shown to go on
// past both the data track and the failure.
TEST(Disc, RipAllGoesOnPastAFailingTrack)
{
    std::string root = work_dir();
    // The "{}" in last_line stands for the rip's folder, which is known only once the case runs.
    struct rip_case {
        const char *name;
        bool raw_files;
        bool fail_track2;
        bool quiet;  // -q: the errors alone, and the closing line where it tells of one
        int status;
        std::string last_line;
    };
    // clang-format off
    const rip_case cases[] = {
        {"WAV files", false, false, false, 0, "ripped 3 of 3 audio tracks of D: into {}; skipped 1 data track\n"},
        {"WAV and raw files", true, false, false, 0, "ripped 3 of 3 audio tracks of D: into {}; skipped 1 data track\n"},
        {"track 2 fails", true, true, false, 1,
         "ripped 2 of 3 audio tracks of D: into {}; failed: 2; skipped 1 data track\n"},
        {"quiet", true, false, true, 0, ""},
        {"quiet, track 2 fails", false, true, true, 1,
         "ripped 2 of 3 audio tracks of D: into {}; failed: 2; skipped 1 data track\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = mount_disc();
        if (c.fail_track2)
            drive->fail_reads([](uint64_t, const cda_platform::raw_read_args &a) {
                // disk_offset counts 2,048 bytes to a sector even though the sectors read are raw
                // and longer, so dividing gives the sector address: offset 1,228,800 is sector
                // 600. Reads that start in track 2 fail, the first among them, which is why the
                // message below says sector 0.
                return a.disk_offset / 2048 >= TRACK2_START && a.disk_offset / 2048 < TRACK2_END;
            });
        // The position of the case in the table names its folder, so the files of one case are not
        // counted in the next.
        std::string dir = root + "/" + std::to_string(&c - cases);  // made by cda-play
        std::vector<std::string> args = {"--rip-all", dir, "D:"};
        if (c.raw_files)
            args.insert(args.begin(), "--raw-files");
        if (c.quiet)
            args.insert(args.begin(), "-q");
        auto r = run_player(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");

        // Both expectations grow in the loop in track order, because stderr is compared as one
        // text and its lines must come in the order the tracks are ripped.
        std::set<std::string> expected_files;
        std::string expected_err;
        uint32_t start = 0;
        // Goes over the tracks on the disc, not only the audio ones, so that `start` stays the
        // disc address of the track in hand.
        for (size_t i = 0; i < TRACK_SECTORS.size(); ++i) {
            int number = static_cast<int>(i + 1);
            char name[16];
            std::snprintf(name, sizeof name, "track%02d", number);
            std::string wav = dir + "/" + name + ".wav", raw = dir + "/" + name + ".raw";
            // What the module hands over of the track, which is less than its length on the disc.
            // The expected bytes, packet count and seconds all follow from this number.
            uint32_t sectors = delivered_sectors(TRACK_SECTORS[i]);
            // The data track gives no file. Its line is a notice rather than an error, so -q drops
            // it, while the failure of track 2 below is printed even then.
            if (number == 3) {
                if (!c.quiet)
                    expected_err += "track 3 of D: is a data track: skipped\n";
            } else if (number == 2 && c.fail_track2) {
                expected_err +=
                    "cda-play: track 2 of D: device failure at sector 0 (0.00 s into the track)\n";
            } else {
                SCOPED_TRACE(name);
                // The audio is compared with the disc's own bytes from the track's first sector,
                // so a rip that began late or took in the next track would fail here.
                auto bytes = disc_bytes(*drive, start, sectors);
                wav_file w = read_wav(wav);
                EXPECT_TRUE(w.valid);
                EXPECT_TRUE(same_bytes(bytes, w.data));
                expected_files.insert(std::string(name) + ".wav");
                if (c.raw_files) {
                    EXPECT_TRUE(same_bytes(bytes, read_file(raw)));
                    expected_files.insert(std::string(name) + ".raw");
                }
                char line[512];
                // The part lost at the end. It is worked out from the sectors really delivered, as
                // it can differ from the fixed 290 in the message when the last packet reaches
                // past that point.
                uint32_t undelivered = TRACK_SECTORS[i] - sectors;
                // A packet holds 4 sectors, hence sectors / 4, and 75 sectors make a second. The
                // number of lost sectors appears as computed, beside the module's fixed figure.
                std::snprintf(line, sizeof line,
                              "played %s: %u packets, %u bytes, %.2f s of audio; the last %.2f s "
                              "(%u sectors) not delivered: the module stops reading 3.87 s (290 "
                              "sectors) before a track's end; wrote %s",
                              track_path(number).c_str(), sectors / 4, sectors * SECTOR_BYTES,
                              sectors / 75.0, undelivered / 75.0, undelivered, wav.c_str());
                if (!c.quiet)
                    expected_err += line + (c.raw_files ? " and " + raw : "") + "\n";
            }
            // Moves on for skipped and failed tracks too. Otherwise track 4 would be compared with
            // the bytes of an earlier track.
            start += TRACK_SECTORS[i];
        }
        // When track 2 fails, the sheet is left out and the log is still written.
        if (!c.fail_track2)
            expected_files.insert("disc.cue");  // a sheet of a whole disc only
        expected_files.insert("rip.log");  // a log of every rip
        std::string last = c.last_line;
        // The quiet rip without a failure has no closing line at all, and replace would throw on
        // the position find gives when "{}" is absent.
        if (!last.empty())
            last.replace(last.find("{}"), 2, dir);
        // Compared whole, so an extra warning fails the case as surely as a missing line.
        EXPECT_EQ(r.err, expected_err + last);
        EXPECT_EQ(names_in(dir), expected_files);
        // The handle to track 2 must be closed after its failed read as well.
        EXPECT_EQ(drive->open_handles(), 0);
        cda_platform::unmount('D');
    }
}

// Where the rips cannot go, cda-play says so once and rips nothing; missing folders are made.
TEST(Disc, RipAllMakesItsDirectoryOrSaysWhyNot)
{
    // The two failing cases meet a regular file, once as the target itself and once as a parent
    // folder, and the third needs three new levels. All share one root, which is looked at again
    // after the loop.
    const std::string dir = work_dir();
    write_file(dir + "/notes.txt", "not a directory");
    struct directory_case {
        const char *name;
        std::string rips;
        int status;
        std::string message;  // the whole of stderr, or the end of its last line
    };
    // clang-format off
    const directory_case cases[] = {
        {"a regular file", dir + "/notes.txt", 1,
         "cda-play: cannot rip into '" + dir + "/notes.txt': it is a file, not a directory\n"},
        {"a folder within a regular file", dir + "/notes.txt/rips", 1,
         "cda-play: cannot make the directory '" + dir + "/notes.txt/rips': Not a directory\n"},
        {"nested new folders", dir + "/a/b/c", 0, "ripped 3 of 3 audio tracks of D: into " + dir +
         "/a/b/c; skipped 1 data track\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mount_disc();
        auto r = run_player({"--rip-all", c.rips, "D:"});
        EXPECT_EQ(r.status, c.status);
        // A failed case is compared with the whole of stderr, which shows that no track was tried.
        // A successful one prints a line for each track first, so only its end is compared.
        if (c.status != 0) {
            EXPECT_EQ(r.err, c.message);
        } else {
            // Without this the subtraction below would wrap around on a short stderr, and substr
            // would throw instead of the test failing with a message.
            ASSERT_GE(r.err.size(), c.message.size());
            EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message) << r.err;
            // There is no track03.wav, as track 3 is data. The files keep the disc's track numbers
            // and are not counted anew.
            EXPECT_EQ(names_in(c.rips), (std::set<std::string>{"disc.cue", "rip.log", "track01.wav",
                                                               "track02.wav", "track04.wav"}));
        }
        cda_platform::unmount('D');
    }
    // Of the three cases only the last has added something to the root, the folder a. The failed
    // ones left neither a folder nor a changed notes.txt.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"a", "notes.txt"}));
    EXPECT_EQ(text_of(dir + "/notes.txt"), "not a directory");
}

// A disc whose track numbers skip one, as a sheet with TRACK 01 and TRACK 03 is served:
// the tracks that are there, and no other.
std::shared_ptr<cda_platform::memory_drive> mount_tracks_1_and_3()
{
    auto pattern = cda_platform::make_pattern_disc({400, 400});
    // The third value of each layout is the track's number, given outright because counting up
    // from the first would make the second track 2. It starts at sector 400, where the pattern's
    // first track ends.
    auto drive = std::make_shared<cda_platform::memory_drive>(
        1, std::vector<cda_platform::track_layout>{{0, false, 1}, {400, false, 3}},
        pattern->image());
    cda_platform::mount('D', drive);
    return drive;
}

// The fixture's disc with the names a ripper writes into its sheet, a control byte in one.
std::string named_sheet()
{
    // Track 1 has no performer of its own, and track 2 has one but no ISRC, so the tests see both
    // the fallback to the disc's performer and the empty column. Track 2 starts at 6 s, sector
    // 450, and runs to the end of the image.
    std::string sheet = (cda_test::scratch_dir() / "named.cue").string();
    // The literal is broken before the "e" of the title because a hex escape takes in every hex
    // digit that follows: \x9Fe would be read as one number too large for a char.
    bool written = cda_test::write_file(
        sheet, "PERFORMER \"Caf\xC3\xA9 Band\"\nTITLE \"Stra\xC3\x9F"
               "e\"\nCATALOG 0123456789012\n"
               "REM GENRE Jazz\nREM DATE 1999\nFILE \"" +
                   image_path("disc.bin") +
                   "\" BINARY\n"
                   "TRACK 01 AUDIO\nTITLE \"One\x1B[2J\"\nISRC USABC9900001\nINDEX 01 00:00:00\n"
                   "TRACK 02 AUDIO\nTITLE \"Two\"\nPERFORMER \"Guest\"\nINDEX 01 00:06:00\n");
    // EXPECT rather than ASSERT, as ASSERT returns without a value and does not compile in a
    // function that gives back a string.
    EXPECT_TRUE(written);
    return sheet;
}

// The tags ffprobe reads from a WAV file, "key=value" a line.
std::string ffprobe_tags(const std::string &path)
{
    // The options drop the section lines and keep the keys, so each tag is a line like
    // TAG:title=Two. ffprobe's errors join the text and so show up in the message of a failed
    // search.
    return command_output("ffprobe -v error -show_entries format_tags -of default=nw=1:nk=0 " +
                          quote(path) + " 2>&1");
}

// The fixture's disc with the names a ripper writes into its sheet: above the table, and
// after each row's codec; a control byte in a name shown escaped.
TEST(Disc, ListGivesTheNamesOfTheDisc)
{
    std::string sheet = named_sheet();
    auto r = run_player({"--drive", "D=" + sheet, "--list", "D:"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 13 is the length of "musicbrainz: ", so the text compared runs through that label. This
    // proves that the names come first and that nothing else, such as the genre or date, is listed
    // with them.
    EXPECT_EQ(r.out.substr(0, r.out.find("musicbrainz: ") + 13),
              "title:       Stra\xC3\x9F"
              "e\nperformer:   Caf\xC3\xA9 Band\n"
              "catalog:     0123456789012\nmusicbrainz: ")
        << r.out;
    // The title of track 1 stands alone although the disc has a performer: a row shows only what
    // the track itself has. Track 2 shows title and performer, and a dash for its ISRC. Its 2657
    // sectors are 35 s and 32 frames.
    EXPECT_NE(r.out.find("\n    1        0  00:06.00      450  audio  -            cda_audio  "
                         "USABC9900001  One\\x1b[2J\n"
                         "    2      450  00:35.32     2657  audio  -            cda_audio  -      "
                         "       Two / Guest\n"
                         "lead-out  3107  00:41.32\n"),
              std::string::npos)
        << r.out;
    r = run_player({"--drive", "D=" + sheet, "--list", "--json", "D:"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("\"drive\": \"D:\",\n  \"title\": \"Stra\xC3\x9F"
                   "e\",\n"
                   "  \"performer\": \"Caf\xC3\xA9 Band\",\n  \"catalog\": \"0123456789012\",\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find(
            "\"codec\": \"cda_audio\", \"title\": \"One\\u001b[2J\", \"isrc\": \"USABC9900001\"}"),
        std::string::npos)
        << r.out;
    // The closing brace follows the performer at once: a track without an ISRC has no such key,
    // rather than a null or an empty one.
    EXPECT_NE(r.out.find("\"codec\": \"cda_audio\", \"title\": \"Two\", \"performer\": \"Guest\"}"),
              std::string::npos)
        << r.out;
    // A performer without a title stands alone.
    std::vector<uint8_t> bytes = cda_test::read_file(sheet);
    std::string untitled(bytes.begin(), bytes.end());
    // Twelve characters are the whole line, its newline included. Track 2 is left with only its
    // performer, and the sheet stays well formed.
    untitled.erase(untitled.find("TITLE \"Two\"\n"), 12);
    ASSERT_TRUE(cda_test::write_file(sheet, untitled));
    // The sheet is named again with --drive, so the run has to show it as rewritten and not as the
    // earlier runs read it.
    r = run_player({"--drive", "D=" + sheet, "--list", "D:"});
    EXPECT_NE(r.out.find("  cda_audio  -             Guest\n"), std::string::npos) << r.out;
    cda_platform::unmount_all();
}

// Each rip carries its track's names in a LIST/INFO chunk, as ffprobe reads them: a file,
// and a pipe, whose header goes out before the audio; --info shows the title and performer.
TEST(Disc, RipsCarryTheNames)
{
    std::string sheet = named_sheet();
    std::string dir = (cda_test::scratch_dir() / "rips").string();
    auto r = run_player({"--drive", "D=" + sheet, "--rip-all", dir, "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Track 1 gets the disc's performer as its artist because it has none, and track 2 keeps its
    // own. The number in the tag is followed by the count of tracks, as in 1/2.
    std::string one = ffprobe_tags(dir + "/track01.wav"), two = ffprobe_tags(dir + "/track02.wav");
    // The names as the disc gives them, the control byte too; the ISRC as one (TSRC).
    for (const char *tag : {"TAG:title=One\x1B[2J\n", "TAG:artist=Caf\xC3\xA9 Band\n",
                            "TAG:track=1/2\n", "TAG:TSRC=USABC9900001\n"})
        EXPECT_NE(one.find(tag), std::string::npos) << tag << " in " << one;
    for (const char *tag : {"TAG:title=Two\n", "TAG:artist=Guest\n", "TAG:track=2/2\n"})
        EXPECT_NE(two.find(tag), std::string::npos) << tag << " in " << two;
    // Album, genre and date belong to the disc and so must be in the files of both tracks.
    for (const std::string &tags : {one, two})
        for (const char *tag : {"TAG:album=Stra\xC3\x9F"
                                "e\n",
                                "TAG:genre=Jazz\n", "TAG:date=1999\n"})
            EXPECT_NE(tags.find(tag), std::string::npos) << tag << " in " << tags;
    // The sizes the header gives agree with the file's: the audio is all there.
    auto bytes = cda_test::read_file(dir + "/track02.wav");
    // A WAV file with a plain header and no audio is 44 bytes, so a longer file is asked for
    // before single bytes are picked out.
    ASSERT_GT(bytes.size(), 44u);
    // Bytes 4 to 7 hold the RIFF size in little-endian order, which counts what follows the first
    // 8 bytes. The top byte is made unsigned before its shift, which could otherwise reach the
    // sign bit of an int.
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t{bytes[7]} << 24,
              bytes.size() - 8);
    // disc.cue: the rips as the same disc with the same names, each track as long as the
    // module delivers it.
    EXPECT_EQ(delivered_sectors(450), 160u);
    // 2657 less the 290 sectors leaves 2367, which is no multiple of 4. The packet that reaches
    // that point is whole, so 592 packets give 2368. In track 1 the 160 that remain divide evenly.
    EXPECT_EQ(delivered_sectors(2657), 2368u);
    // Each track has a file of its own, so both indexes are zero. The disc ID is still that of the
    // full disc: its tracks start at seconds 2 and 8, digit sum 10 (0a), and it is 41 s long (29
    // in hex) with 2 tracks. The shortened rips would give another length.
    EXPECT_EQ(
        text_of(dir + "/disc.cue"),
        "REM GENRE \"Jazz\"\nREM DATE \"1999\"\nREM DISCID 0a002902\nCATALOG 0123456789012\n"
        "TITLE \"Stra\xC3\x9F"
        "e\"\nPERFORMER \"Caf\xC3\xA9 Band\"\nFILE \"track01.wav\" WAVE\n  TRACK 01 AUDIO\n"
        "    TITLE \"One\x1B[2J\"\n"
        "    ISRC USABC9900001\n    INDEX 01 00:00:00\nFILE \"track02.wav\" WAVE\n"
        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:00:00\n");
    // Reads the written sheet back as a second drive. Track 2 now starts at sector 160, right
    // after what was delivered of track 1, and the lead-out is at 160 + 2368 = 2528.
    auto again = run_player({"--drive", "E=" + dir + "/disc.cue", "--list", "E:"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("title:       Stra\xC3\x9F"
                             "e\nperformer:   Caf\xC3\xA9 Band\ncatalog:     0123456789012\n"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find(
                  "    1        0  00:02.10      160  audio  -            cda_audio  USABC9900001  "
                  "One\\x1b[2J\n    2      160  00:31.43     2368  audio  -            cda_audio  -"
                  "             Two / Guest\nlead-out  2528"),
              std::string::npos)
        << again.out;
    // A disc read from DIR/disc.cue keeps its sheet.
    std::string own = (cda_test::scratch_dir() / "own").string();
    std::string own_sheet = own + "/disc.cue";
    // Made by hand, as copy_file does not create folders. The rip below then finds the disc's own
    // sheet at the very path where it would write disc.cue.
    std::filesystem::create_directory(own);
    std::filesystem::copy_file(sheet, own_sheet);
    auto kept = run_player({"--drive", "D=" + own_sheet, "--rip-all", own, "D:"});
    // Leaving the sheet alone is a notice and not a failure: the rip itself succeeds and the exit
    // status stays 0.
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("cda-play: disc.cue not written: "), std::string::npos) << kept.err;
    EXPECT_EQ(text_of(own_sheet), text_of(sheet));
    // Through a pipe.
    std::string piped = dir + "/piped.wav";
    auto p = run_play_piped(dir, {"--drive", "D=" + sheet, "--out", "-", "D:\\Track02.cda"});
    ASSERT_EQ(p.status, 0) << p.err;
    // Saved to a file so that ffprobe can read it in the same way as the rips.
    ASSERT_TRUE(cda_test::write_file(piped, p.out));
    EXPECT_NE(ffprobe_tags(piped).find("TAG:title=Two\n"), std::string::npos)
        << ffprobe_tags(piped);
    // A pipe cannot be rewound to fill in sizes at the end, so an equal length shows that the same
    // header chunks and the same audio went out in one pass.
    EXPECT_EQ(p.out.size(), bytes.size()) << "the same file as the rip";
    // --info escapes the control byte as the list does, but here track 1 shows the disc's
    // performer, as it does in the tags.
    r = run_player({"--drive", "D=" + sheet, "--info", "D:\\Track01.cda"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("title: One\\x1b[2J\nperformer: Caf\xC3\xA9 Band\n"), std::string::npos)
        << r.out;
    cda_platform::unmount_all();
}

// Every CD-Text field the disc and a track have goes into disc.cue, and the project's cue
// reader and cueprint (cuetools) read back from it what they read from the disc's own sheet.
TEST(Disc, RipAllSheetKeepsEveryFieldOfTheDiscAndItsTracks)
{
    // The disc and track 1 have all six fields, each with a different value, so a field written
    // under the wrong keyword or at the wrong level shows. Track 2 has none.
    std::string sheet = (cda_test::scratch_dir() / "fields.cue").string();
    ASSERT_TRUE(cda_test::write_file(
        sheet, "TITLE \"Album\"\nPERFORMER \"Band\"\nSONGWRITER \"Writer\"\n"
               "COMPOSER \"Comp\xC3\xB3ser\"\nARRANGER \"Arranger\"\nMESSAGE \"Hello\"\nFILE \"" +
                   image_path("disc.bin") +
                   "\" BINARY\nTRACK 01 AUDIO\nTITLE \"One\"\nPERFORMER \"Solo\"\n"
                   "SONGWRITER \"Lyricist\"\nCOMPOSER \"Tunesmith\"\nARRANGER \"Scorer\"\n"
                   "MESSAGE \"Bye\"\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:06:00\n"));
    std::string dir = (cda_test::scratch_dir() / "field_rips").string();
    auto r = run_player({"--drive", "D=" + sheet, "--rip-all", dir, "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ripped = dir + "/disc.cue";
    // Opens a sheet with the project's reader and returns its names. A sheet that does not open is
    // reported here and gives empty names, so the comparison goes on without a null drive.
    auto text_of_sheet = [](const std::string &path) {
        std::string error;
        auto drive = cda_platform::open_bin_cue(path, &error);
        EXPECT_TRUE(drive) << error;
        return drive ? drive->text() : cda_platform::disc_text{};
    };
    cda_platform::disc_text from = text_of_sheet(sheet), back = text_of_sheet(ripped);
    // Checked against the literal values first: two empty results would also be equal, and the
    // loop below would pass without having compared anything.
    ASSERT_EQ(from.disc.message, "Hello");
    ASSERT_NE(from.track(1), nullptr);
    ASSERT_EQ(from.track(1)->message, "Bye");
    // Goes through the project's own table of fields by member pointer, with the same pointer for
    // the disc and for the track. A field added to that table is compared here without a change to
    // the test.
    for (const cda_platform::text_field_name &field : cda_platform::TEXT_FIELD_NAMES) {
        EXPECT_EQ(back.disc.*field.member, from.disc.*field.member) << "disc " << field.keyword;
        ASSERT_NE(back.track(1), nullptr);
        EXPECT_EQ(back.track(1)->*field.member, from.track(1)->*field.member)
            << "track 1 " << field.keyword;
    }
    // A track without any field has no entry, so the written sheet must not have given track 2 an
    // empty one, nor the disc's names.
    EXPECT_EQ(back.track(2), nullptr);
    // Prints the disc's fields on one line and each track's on another, divided by bars so that an
    // empty field still shows its place. The track line leaves out the songwriter, which only the
    // loop above compares.
    auto cueprint = [](const std::string &path) {
        int status;
        std::string out = command_output(
            "cueprint -d '%T|%P|%S|%C|%A|%M\\n' -t '%n %t|%p|%c|%a|%m\\n' " + quote(path) + " 2>&1",
            &status);
        // A failed run gives a text that cannot match the literal expected below, so a missing
        // cueprint is not mistaken for a sheet without names.
        return status == 0 ? out : "cueprint failed: " + out;
    };
    // Equality alone would also hold if both runs failed alike, so the next check ties the
    // original sheet to its full text.
    EXPECT_EQ(cueprint(ripped), cueprint(sheet));
    EXPECT_EQ(cueprint(sheet), "Album|Band|Writer|Comp\xC3\xB3ser|Arranger|Hello\n"
                               "1 One|Solo|Tunesmith|Scorer|Bye\n2 ||||\n");
    cda_platform::unmount_all();
}

// With tracks 1 and 3 the lookup counts three tracks and gives the absent track 2 the offset of
// track 3, hence 550 twice, while the freedb ID ends in 02 for the two that exist. The table and
// the JSON list those two and add no row for track 2.
TEST(Disc, ListTakesTheTracksAsNumbered)
{
    struct list_case {
        const char *name;
        // A function, so that each disc is mounted when its case runs. Mounting while the table is
        // built would put all of them on D: at once.
        std::function<void()> mount;
        std::vector<std::string> args;
        std::string expected;
    };
    auto long_disc = [] {
        // 100,000 sectors and more: the lead-out's number fills its column.
        constexpr uint32_t SECTORS = 100000;
        // The drive makes zeros as it is read instead of holding an image, which at 2,352 bytes a
        // sector would take about 235 MB. Its 100,000 sectors are 1,333 s and 25 frames, listed as
        // 22:13.25.
        auto drive = std::make_shared<cda_platform::memory_drive>(
            cda_platform::make_toc(1, {{0}}, SECTORS), SECTORS,
            [](uint64_t, uint8_t *out, uint32_t bytes) { std::memset(out, 0, bytes); });
        cda_platform::mount('D', drive);
    };
    // clang-format off
    const list_case cases[] = {
        {"tracks 1 and 3", [] { mount_tracks_1_and_3(); }, {"--list", "D:"},
         "musicbrainz: zfTgbjvSZErZtB9RHL4i7r4Z0j0-\n"
         "freedb:      09000a02\n"
         "lookup:      http://musicbrainz.org/cdtoc/attach?id=zfTgbjvSZErZtB9RHL4i7r4Z0j0-&tracks=3&toc=1+3+950+150+550+550\n"
         "track    start    length  sectors  type   flags        codec\n"
         "    1        0  00:05.25      400  audio  -            cda_audio\n"
         "    3      400  00:05.25      400  audio  -            cda_audio\n"
         "lead-out   800  00:10.50\n"},
        {"tracks 1 and 3, JSON", [] { mount_tracks_1_and_3(); }, {"--list", "--json", "D:"},
         "{\n  \"version\": 1,\n  \"drive\": \"D:\",\n  \"musicbrainz_id\": \"zfTgbjvSZErZtB9RHL4i7r4Z0j0-\",\n"
         "  \"freedb_id\": \"09000a02\",\n"
         "  \"musicbrainz_lookup\": \"http://musicbrainz.org/cdtoc/attach?id=zfTgbjvSZErZtB9RHL4i7r4Z0j0-&tracks=3&toc=1+3+950+150+550+550\",\n"
         "  \"tracks\": [\n"
         "    {\"number\": 1, \"start_sector\": 0, \"length\": \"00:05.25\", \"sectors\": 400, \"type\": \"audio\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"},\n"
         "    {\"number\": 3, \"start_sector\": 400, \"length\": \"00:05.25\", \"sectors\": 400, \"type\": \"audio\", "
         "\"pre_emphasis\": false, \"copy_permitted\": false, \"four_channel\": false, \"codec\": \"cda_audio\"}\n"
         "  ],\n  \"lead_out_sector\": 800\n}\n"},
        {"a lead-out past sector 99,999", long_disc, {"--list", "D:"},
         "musicbrainz: qvqfKHHW5TiJsdXya4474h50piI-\n"
         "freedb:      02053501\n"
         "lookup:      http://musicbrainz.org/cdtoc/attach?id=qvqfKHHW5TiJsdXya4474h50piI-&tracks=1&toc=1+1+100150+150\n"
         "track    start    length  sectors  type   flags        codec\n"
         "    1        0  22:13.25   100000  audio  -            cda_audio\n"
         "lead-out 100000  22:13.25\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.mount();
        auto r = run_player(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
        cda_platform::unmount('D');
    }
}

// The counts in the closing line are of tracks present on the disc: two of two when the numbers
// are 1 and 3, and none at all when both tracks are data.
TEST(Disc, RipAllCountsTheDiscsTracks)
{
    const std::string root = work_dir();
    struct rip_case {
        const char *name;
        std::function<void()> mount;
        int status;
        std::string last_line;  // "{}" the folder
        std::set<std::string> files;
        // A piece of text looked for anywhere in stderr. The empty string is found in every text,
        // so cases without one need no branch.
        std::string says;  // on another line of stderr
    };
    // clang-format off
    const rip_case cases[] = {
        {"tracks 1 and 3", [] { mount_tracks_1_and_3(); }, 0, "ripped 2 of 2 audio tracks of D: into {}\n",
         {"disc.cue", "rip.log", "track01.wav", "track03.wav"}, ""},
        {"no audio track", [] {
             // Both layouts are marked as data, which leaves nothing to rip. The expected file
             // list is empty, so neither a log nor a sheet is written.
             auto pattern = cda_platform::make_pattern_disc({300, 300});
             cda_platform::mount('D', std::make_shared<cda_platform::memory_drive>(
                 1, std::vector<cda_platform::track_layout>{{0, true}, {300, true}}, pattern->image()));
         }, 1, "cda-play: the disc in D: has no audio track (2 data tracks): nothing to rip\n", {}, ""},
        {"a signal during track 2", [] {
             auto drive = mount_disc();
             // Used as a hook and not to fail anything: it returns false, so the reads succeed,
             // and the stop is requested from within a read. That fixes the moment in the rip,
             // where a signal sent from outside would depend on timing.
             drive->fail_reads([](uint64_t, const cda_platform::raw_read_args &a) {
                 // Sector 640 is 40 sectors into track 2, beyond the end of track 1, so the first
                 // rip is complete by then. Only its file remains: no part of track 2, no sheet
                 // and no log. The exit status is 128 + 15 = 143.
                 if (a.disk_offset / 2048 >= TRACK2_START + 40)
                     cda_play::request_stop(SIGTERM);
                 return false;
             });
         }, 128 + SIGTERM, "ripped 1 of 3 audio tracks of D: into {}; interrupted: 2; skipped 1 data track\n",
         {"track01.wav"}, "cda-play: track 2 of D: stopped by SIGTERM at sector "},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root + "/" + std::to_string(&c - cases);
        c.mount();
        auto r = run_player({"--rip-all", dir, "D:"});
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string last = c.last_line;
        // The message for a disc without audio names no folder, and replace would throw for it.
        if (last.find("{}") != std::string::npos)
            last.replace(last.find("{}"), 2, dir);
        ASSERT_GE(r.err.size(), last.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir), c.files);
        cda_platform::unmount('D');
    }
    // The stop requested in the last case belongs to the whole process, so it is cleared before
    // another test runs in it.
    cda_play::clear_stop();
}

// A drive as the operand plays its audio tracks in order past the data track (to ALSA's
// own `null` PCM, which every libasound has), and takes no file outputs.
TEST(Disc, PlayingADriveGoesThroughItsAudioTracks)
{
    mount_disc();
    auto r = run_player({"--device", "null", "D:"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> played;
    std::istringstream lines(r.err);
    // Cuts each line at the colon after the path. The search starts at position 9 because the
    // colon of the drive letter is at position 8 in "played D:".
    for (std::string line; std::getline(lines, line);)
        played.push_back(line.substr(0, line.find(':', 9)));
    // Each line of stderr has gone into the list, so this also shows that nothing was printed
    // about the skipped data track.
    EXPECT_EQ(played, (std::vector<std::string>{"played D:\\Track01.cda", "played D:\\Track02.cda",
                                                "played D:\\Track04.cda"}))
        << r.err;
    // The same operand with a file output is refused as wrong usage, status 2, and not as a failed
    // run, status 1.
    r = run_player({"--out", work_dir() + "/t.wav", "D:"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a whole disc is played, not written"), std::string::npos) << r.err;
    cda_platform::unmount('D');
}

// Track 2 has 200 sectors, fewer than the 290 the module leaves unread, so not one packet comes.
// That counts as success: the status is 0, the file is made and stays empty, and the message
// explains why.
TEST(Disc, ATrackTooShortForTheModuleSaysWhyItIsEmpty)
{
    std::string dir = work_dir();
    cda_platform::mount('D', cda_platform::make_pattern_disc({600, 200}));
    auto r = run_player({"--raw", dir + "/short.raw", "D:\\Track02.cda"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "played D:\\Track02.cda: 0 packets, 0 bytes, 0.00 s of audio; nothing delivered of "
              "this 2.67 s (200 sectors) track: the module stops reading 3.87 s (290 sectors) "
              "before a track's end; wrote " +
                  dir + "/short.raw\n");
    EXPECT_TRUE(read_file(dir + "/short.raw").empty());
    cda_platform::unmount('D');
}

// A Nero image with CD-Text (make_layouts.sh) shows the names the same disc's cue sheet
// does, through libcdio's CD-Text reader: in --list and --json, --info, the rips' tags and
// the sheet --rip-all writes, track 2's songwriter among them, which neither the disc nor
// track 1 has. libcdio's own cd-info reads the same text, but for that songwriter, which it
// gives the disc (its reader passes over empty strings uncounted); a Nero image without
// CD-Text shows no names.
TEST(Disc, NeroCdTextShowsAsTheSheetDoes)
{
    const std::string layouts = CDA_E2E_LAYOUTS;
    // Runs the same five commands on an image and joins all they show into one text, so that two
    // images can be compared in one step. Stderr is only used for failures: its lines name the rip
    // folder, which differs from image to image.
    auto shown = [&](const std::string &image) {
        std::string dir = work_dir() + "/" + image;
        std::filesystem::create_directory(dir);
        std::string all;
        // The rip is among these runs, so the files whose tags and sheet are added after the loop
        // exist by then.
        const std::vector<std::vector<std::string>> runs = {{"--list", "D:"},
                                                            {"--list", "--json", "D:"},
                                                            {"--info", "D:\\Track01.cda"},
                                                            {"--info", "D:\\Track02.cda"},
                                                            {"--rip-all", dir, "D:"}};
        // Taken by value, since the --drive option is put in front of each command and the list
        // itself is const.
        for (std::vector<std::string> args : runs) {
            args.insert(args.begin(), {"--drive", "D=" + layouts + "/" + image});
            auto r = run_player(args);
            EXPECT_EQ(r.status, 0) << image << ": " << r.err;
            all += r.out;
        }
        all += ffprobe_tags(dir + "/track01.wav") + ffprobe_tags(dir + "/track02.wav") +
               text_of(dir + "/disc.cue");
        // Frees D: for the image of the next call.
        cda_platform::unmount_all();
        return all;
    };
    std::string sheet = shown("texted.cue"), nero = shown("texted.nrg");
    // The names are looked for in the cue sheet's text first. Without this the comparison below
    // would pass if both images showed no names at all.
    for (const char *name :
         {"title:       Chansons d'\xC3\xA9t\xC3\xA9\n", "catalog:     0123456789012\n",
          "FRZ032500001  Premi\xC3\xA8re / Zo\xC3\xAB\n", "TAG:genre=Chanson\n",
          "TAG:title=Deuxi\xC3\xA8me, a title longer than a pack\n",
          "  TRACK 02 AUDIO\n    TITLE \"Deuxi\xC3\xA8me, a title longer than a pack\"\n"
          "    SONGWRITER \"Satie\"\n"})
        EXPECT_NE(sheet.find(name), std::string::npos) << name << " in " << sheet;
    // One comparison covers the list, the JSON, --info, the tags and the written sheet, so a name
    // lost or changed in any of them fails it.
    EXPECT_EQ(nero, sheet);

    // An outside reading of the same Nero image, which shows that the names really are in its
    // CD-Text and do not come from the project's code alone.
    std::string info = command_output("cd-info --no-device-info --no-disc-mode -i " +
                                      quote(layouts + "/texted.nrg") + " 2>&1");
    for (const char *line :
         {"\tTITLE: Chansons d'\xC3\xA9t\xC3\xA9\n", "\tPERFORMER: Zo\xC3\xAB Ensemble\n",
          "\tSONGWRITER: Satie\n", "\tUPC_EAN: 0123456789012\n", "\tGENRE: Chanson\n",
          "\tMESSAGE: Enjoy\n",
          "CD-TEXT for Track  1:\n\tTITLE: Premi\xC3\xA8re\n\tPERFORMER: Zo\xC3\xAB\n\tMESSAGE: "
          "Once\n\tISRC: FRZ032500001\n",
          "CD-TEXT for Track  2:\n\tTITLE: Deuxi\xC3\xA8me, a title longer than a pack\n\tISRC: "
          "FRZ032500002\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;

    std::string plain = shown("nrg.nrg");
    // The label is looked for in each form it can take: lower case in the list and --info, quoted
    // in the JSON, with TAG: from ffprobe and in capitals in the sheet.
    for (const char *name : {"title:", "performer:", "catalog:", "\"title\"", "TAG:title", "TITLE"})
        EXPECT_EQ(plain.find(name), std::string::npos) << name << " in " << plain;
}

}  // namespace
