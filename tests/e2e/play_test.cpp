// cda-play over the fixture's disc image (make_images.sh): track 1 a PCM tone of 6 s,
// tracks 2 to 6 generated sectors of 1000, 300, 301, 302 and 303 sectors, track 7 a
// DTS-CD track (a 440 Hz left, 660 Hz right tone in 14-bit little-endian words).
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "e2e_support.h"

namespace {

using namespace e2e;

// Rips tracks 1 to 6 one by one and compares each raw file with the same sectors of the image. The
// generated lengths of 300 to 303 sectors cover all four remainders by 4, the number of sectors in
// a packet, so a wrong rounding at the end of the read shows in at least one of them.
TEST(Play, RawRipHoldsTheTrackUpToTheEndGuard)
{
    std::string dir = work_dir();
    auto layout = disc_layout();
    // The loop indexes the layout by track number, so a fixture with fewer tracks must stop the
    // test here rather than read past the end of the vector.
    ASSERT_EQ(layout.size(), 7u);
    // The DTS track is left out because its packets are frames, so the count of one packet for
    // four sectors checked below does not hold for it.
    for (int n = PCM_TRACK; n < DTS_TRACK; ++n) {
        const track &t = layout[static_cast<size_t>(n - 1)];
        SCOPED_TRACE("track " + std::to_string(n) + " of " + std::to_string(t.sectors) +
                     " sectors");
        std::string raw = dir + "/track.raw";
        // Each pass writes to the same path, so a run must replace the longer or shorter file of
        // the track before. Left-over bytes would fail the size check.
        auto r = run_play(dir, with_disc({"--raw", raw, track_path(n)}));
        ASSERT_EQ(r.status, 0) << r.err;
        auto got = read_file(raw);
        uint32_t sectors = delivered_sectors(t.sectors);
        EXPECT_EQ(got.size(), size_t{sectors} * SECTOR_BYTES);
        EXPECT_TRUE(same_bytes(image_sectors(t.start, sectors), got));
        // Both numbers follow from the delivered sectors, not from the track's length: 8 delivered
        // sectors would have to read as 2 packets.
        EXPECT_NE(r.err.find("played " + track_path(n) + ": " + std::to_string(sectors / 4) +
                             " packets, " + std::to_string(sectors * SECTOR_BYTES) + " bytes"),
                  std::string::npos)
            << r.err;
        // The summary says what the module left unread.
        EXPECT_NE(r.err.find(" (" + std::to_string(t.sectors - sectors) +
                             " sectors) not delivered: the module stops reading 3.87 s (290 "
                             "sectors) before a track's end"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(has_temporary(dir));
}

// One run writes the WAV file and the raw file together. Both must hold the image's bytes
// unchanged, which shows that a PCM track passes through without resampling, a byte swap or a
// shift.
TEST(Play, PcmTrackDecodesToItsOwnSamples)
{
    std::string dir = work_dir();
    const track t = disc_layout()[PCM_TRACK - 1];
    std::string wav = dir + "/track01.wav", raw = dir + "/track01.raw";
    auto r = run_play(dir, with_disc({"--out", wav, "--raw", raw, track_path(PCM_TRACK)}));
    ASSERT_EQ(r.status, 0) << r.err;
    // With output going to files, stdout stays empty; the summary goes to stderr.
    EXPECT_TRUE(r.out.empty());

    wav_file w = read_wav(wav);
    // The header fields and data compared below mean something only if the file parsed, so an
    // invalid WAV ends the test here.
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sample_rate, 44100u);
    EXPECT_EQ(w.bits, 16);
    auto expected = image_sectors(t.start, delivered_sectors(t.sectors));
    EXPECT_TRUE(same_bytes(expected, w.data));
    EXPECT_TRUE(same_bytes(expected, read_file(raw)));
    EXPECT_FALSE(has_temporary(dir));
}

// Checks the report of --info for both codecs, with the drive mounted by option and by environment
// variable. The whole of stdout is compared, so an added line or a changed order of fields fails
// too.
TEST(Play, InfoReportsWhatTheModuleFound)
{
    std::string dir = work_dir();
    auto layout = disc_layout();
    auto duration = [&](int n) {
        // The division comes first and drops the fraction, since the expected duration is in whole
        // seconds: 1000 sectors / 75 = 13, so 13000000, and 300 to 303 sectors all give 4000000.
        // Multiplying first would give 13333333 for the long track.
        return std::to_string(layout[static_cast<size_t>(n - 1)].sectors / 75 * 1000000LL);
    };
    struct info_case {
        const char *name;
        int track;
        const char *codec;
        // When set, the image is mounted through CDA_DRIVE_D and no --drive is passed, so the
        // track path can resolve only by way of the environment.
        bool from_environment;
    };
    // clang-format off
    const info_case cases[] = {
        {"PCM track", PCM_TRACK, "cda_audio", false},
        {"generated track", LONG_TRACK, "cda_audio", false},
        {"shortest track", 3, "cda_audio", false},
        {"DTS-CD track", DTS_TRACK, "dca", false},
        {"drive from the environment", DTS_TRACK, "dca", true},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.from_environment ? run_play(dir, {"--info", track_path(c.track)},
                                               "CDA_DRIVE_D=" + quote(image_path("disc.cue")))
                                    : run_play(dir, with_disc({"--info", track_path(c.track)}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("format: CDA\ncodec: ") + c.codec +
                             "\nchannels: 2\nsample_rate: 44100\nduration_us: " +
                             duration(c.track) + "\n");
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    // None of the runs may leave a file behind, as --info has no output to write.
    EXPECT_TRUE(files_in(dir).empty());
}

// Sign changes of one channel of interleaved stereo samples, per second.
double crossings_per_second(const std::vector<uint8_t> &data, int channel, uint32_t rate)
{
    // A frame is two 16-bit samples, 4 bytes; an incomplete frame at the end is ignored by the
    // division. The count of crossings starts at zero.
    size_t frames = data.size() / 4, crossings = 0;
    auto sample = [&](size_t i) {
        // Left and right samples alternate, so channel 1 of frame 3 starts at byte 3 * 4 + 1 * 2 =
        // 14.
        size_t at = i * 4 + static_cast<size_t>(channel) * 2;
        // The low byte comes first. The cast brings back the sign: the bytes FF FF make 65535,
        // which becomes -1.
        return static_cast<int16_t>(data[at] | data[at + 1] << 8);
    };
    // Starts at 1 because each sample is compared with the one before. Zero counts as positive, so
    // a wave that goes from 5 to 0 and back to 5 adds no crossing, while 5, 0, -5 adds one.
    for (size_t i = 1; i < frames; ++i)
        crossings += (sample(i - 1) < 0) != (sample(i) < 0);
    // Scales the count by the length of the data: 440 crossings in 22050 frames at 44100 Hz give
    // 880 per second. Empty data gives 0 instead of a division by zero.
    return frames ? static_cast<double>(crossings) * rate / static_cast<double>(frames) : 0;
}

// What the summary of a DTS track says of the frame the module's early end cuts, after
// the note of what it left unread.
const std::string CUT_LAST_FRAME = " before a track's end; the last frame is incomplete; ";

// Frames refused before the end are counted as before, beside the cut last frame.
TEST(Play, DtsFramesRefusedMidTrackAreCounted)
{
    std::string dir = work_dir();
    // The damaged image is mounted as D: directly, in place of the fixture's usual disc, and its
    // DTS track is number 1 there.
    auto r = run_play(dir, {"--drive", "D=" + image_path("damaged-dts.cue"), "--out",
                            dir + "/t.wav", track_path(1)});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both notes must appear in the same output: the cut at the end must not hide the frames
    // refused earlier, nor be all that is said about them. The number of refused frames is not
    // pinned.
    EXPECT_NE(r.err.find(CUT_LAST_FRAME), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" the decoder refused, skipped; wrote "), std::string::npos) << r.err;
}

// Decoded DTS cannot be compared byte for byte with the image, so the sound is judged by its
// length, its loudness and the pitch of each channel.
TEST(Play, DtsTrackDecodesToTheTone)
{
    std::string dir = work_dir();
    const track t = disc_layout()[DTS_TRACK - 1];
    std::string wav = dir + "/track07.wav";
    auto r = run_play(dir, with_disc({"--out", wav, track_path(DTS_TRACK)}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The frame the module's early end cuts is named as that, not as a refusal.
    EXPECT_NE(r.err.find(CUT_LAST_FRAME + "wrote "), std::string::npos) << r.err;
    // This image has no damaged frames, so the word must not appear anywhere; a cut last frame
    // reported as a refusal would bring it in.
    EXPECT_EQ(r.err.find("refused"), std::string::npos) << r.err;

    wav_file w = read_wav(wav);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sample_rate, 44100u);
    // The stream's frames, from its first header: after the sync word come the frame
    // type (1 bit), deficit count (5), CRC flag (1), blocks of 32 samples less one (7),
    // bytes less one (14). On the disc each frame starts a 14-bit word of its own.
    auto head = read_file(image_path("tone.dts"), 0, 8);
    // Four bytes of sync word and four of header are read below, so a short file has to stop the
    // test before the indexing.
    ASSERT_EQ(head.size(), 8u);
    // Puts the four bytes after the sync word into one number, first byte highest, so that fields
    // can be taken by shifts. The fields listed above use 28 of the 32 bits, which leaves 4 spare
    // at the bottom.
    uint32_t bits =
        uint32_t{head[4]} << 24 | uint32_t{head[5]} << 16 | uint32_t{head[6]} << 8 | head[7];
    // The block count ends 14 bits before the last used bit, hence the shift by 14 + 4 = 18; the
    // byte count ends at the spare bits, hence the shift by 4. Both fields hold one less than the
    // value: a block field of 15 means (15 + 1) * 32 = 512 samples.
    uint32_t frame_samples = ((bits >> 18 & 0x7F) + 1) * 32, frame_bytes = (bits >> 4 & 0x3FFF) + 1;
    // On the disc only 14 bits of each 16-bit word carry data, so a frame takes more bytes there.
    // The bits are rounded up to whole words: 1024 bytes are 8192 bits, which need 586 words, or
    // 1172 bytes on the disc.
    uint32_t disc_frame_bytes = (frame_bytes * 8 + 13) / 14 * 2;
    // The integer division counts only whole frames within the delivered bytes. The frame cut at
    // the end is dropped, as it yields no sound.
    double expected_seconds =
        static_cast<double>(delivered_sectors(t.sectors) * SECTOR_BYTES / disc_frame_bytes) *
        frame_samples / 44100;
    // Each moment of the stereo output takes 4 bytes, so bytes over 4 times the rate gives
    // seconds.
    double seconds = static_cast<double>(w.data.size()) / (4.0 * w.sample_rate);
    EXPECT_NEAR(seconds, expected_seconds, 0.1);

    // Sums the squares of the samples of both channels together, for the average loudness.
    double energy = 0;
    for (size_t i = 0; i + 1 < w.data.size(); i += 2) {
        double s = static_cast<int16_t>(w.data[i] | w.data[i + 1] << 8);
        energy += s * s;
    }
    // Divides by the number of 16-bit samples. With no data this is 0 / 0, which is not a number,
    // and the comparison below then fails as it should.
    double rms = std::sqrt(energy / static_cast<double>(w.data.size() / 2));
    // A low floor that only rules out silence or near silence; the crossings alone would not show
    // how loud the output is, as they depend on signs only.
    EXPECT_GT(rms, 1000);
    // A tone crosses zero twice a period.
    EXPECT_NEAR(crossings_per_second(w.data, 0, w.sample_rate), 880, 40);
    // 660 Hz gives 1320 crossings. The two ranges, 840 to 920 and 1260 to 1380, do not overlap, so
    // swapped channels fail both checks.
    EXPECT_NEAR(crossings_per_second(w.data, 1, w.sample_rate), 1320, 60);
}

// A seek must begin at the first sector of the whole second asked for, and the rip must then match
// the image from exactly that sector.
TEST(Play, SeekStartsAtTheWholeSecond)
{
    std::string dir = work_dir();
    const track t = disc_layout()[LONG_TRACK - 1];
    struct seek_case {
        const char *seconds;
        uint32_t first_sector;
    };
    // A second is 75 sectors, so 2 starts at 150. The fraction of 2.9 is dropped rather than
    // rounded, and 09 is read as decimal nine, 9 * 75 = 675. From 13 s only 25 sectors remain,
    // fewer than the module needs, so that file is expected to be empty.
    const seek_case cases[] = {{"0", 0}, {"2", 150}, {"2.9", 150}, {"09", 675}, {"13", 975}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("--seek ") + c.seconds);
        std::string raw = dir + "/seek.raw";
        auto r =
            run_play(dir, with_disc({"--seek", c.seconds, "--raw", raw, track_path(LONG_TRACK)}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The amount depends on where reading starts as well as on the track's length, because the
        // unread tail stays the same while the part before it shrinks.
        uint32_t sectors = delivered_sectors(t.sectors, c.first_sector);
        auto got = read_file(raw);
        EXPECT_EQ(got.size(), size_t{sectors} * SECTOR_BYTES);
        EXPECT_TRUE(same_bytes(image_sectors(t.start + c.first_sector, sectors), got));
    }
}

// A seek inside the track but within the part the module leaves unread is a success with no audio,
// unlike a seek past the end, which fails. The output files are still made.
TEST(Play, SeekIntoTheUnreadTailPlaysNothingAndSaysSo)
{
    std::string dir = work_dir();
    // 750 of the track's 1000 sectors lie before 10 s: fewer than the 291 the module needs.
    auto r = run_play(dir, with_disc({"--seek", "10", "--out", "tail.wav", "--raw", "tail.raw",
                                      track_path(LONG_TRACK)}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole text is compared, so the file names must appear as given, relative and without the
    // directory. The figures are 290 / 75 = 3.87 s and 1000 / 75 = 13.33 s.
    EXPECT_EQ(
        r.err,
        "played D:\\Track02.cda: 0 packets, 0 bytes, 0.00 s of audio; the module delivers nothing "
        "from 10 s on: it stops reading 3.87 s before the end of the 13.33 s track; wrote tail.wav "
        "and "
        "tail.raw\n");
    wav_file w = read_wav(dir + "/tail.wav");
    // A WAV without samples still needs a header that parses, so that other programs can open it.
    EXPECT_TRUE(w.valid);
    EXPECT_TRUE(w.data.empty());
    // A raw file has no header, so here it has to be present with a length of zero; a file that
    // was never made does not pass.
    EXPECT_TRUE(std::filesystem::exists(dir + "/tail.raw") && read_file(dir + "/tail.raw").empty());
    // Exactly the two outputs, so a temporary file left beside them fails.
    EXPECT_EQ(files_in(dir).size(), 2u);
}

// Rips the whole disc in one run, then checks for each track the raw file, the WAV file and its
// line in the summary, and at the end the exact set of files in the directory.
TEST(Play, RipAllWritesEveryTrack)
{
    std::string dir = work_dir();
    auto layout = disc_layout();
    auto r = run_play(dir, with_disc({"--rip-all", "rips", "--raw-files", "D:"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    // The rip writes these two beside the tracks; the loop adds the names for each track. The set
    // is compared as a whole, so both a missing and an unexpected file fail.
    std::set<std::string> expected_files = {"disc.cue", "rip.log"};
    for (size_t i = 0; i < layout.size(); ++i) {
        char name[32];
        // File names count from 1 with two digits, so index 6 becomes track07.
        std::snprintf(name, sizeof name, "track%02zu", i + 1);
        SCOPED_TRACE(name);
        expected_files.insert(std::string(name) + ".wav");
        expected_files.insert(std::string(name) + ".raw");
        uint32_t sectors = delivered_sectors(layout[i].sectors);
        auto raw = read_file(dir + "/rips/" + name + ".raw");
        EXPECT_EQ(raw.size(), size_t{sectors} * SECTOR_BYTES);
        EXPECT_TRUE(same_bytes(image_sectors(layout[i].start, sectors), raw));
        wav_file w = read_wav(dir + "/rips/" + name + ".wav");
        EXPECT_TRUE(w.valid);
        // A PCM track's WAV holds the raw bytes as they are. The DTS track's WAV holds decoded
        // sound instead, so only its presence is checked here; its content has a test of its own.
        if (i + 1 != DTS_TRACK)
            EXPECT_TRUE(same_bytes(raw, w.data));
        else
            EXPECT_GT(w.data.size(), 0u);
        // A DTS track comes through the library's parser, as frames: its summary counts those.
        std::string played = "played " + track_path(static_cast<int>(i + 1)) + ": ";
        size_t at = r.err.find(played);
        ASSERT_NE(at, std::string::npos);
        // Cuts out this track's line alone, so that the counts checked below cannot be found in
        // the line of another track.
        std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        if (i + 1 != DTS_TRACK) {
            EXPECT_EQ(line.find(played + std::to_string(sectors / 4) + " packets, "), 0u) << line;
        }
        // The byte total holds for the DTS track as well: the parser changes how the data is
        // divided into packets, not how much of it was delivered.
        EXPECT_NE(
            line.find(" packets, " + std::to_string(size_t{sectors} * SECTOR_BYTES) + " bytes"),
            std::string::npos)
            << line;
    }
    EXPECT_EQ(names_in(dir + "/rips"), expected_files);
    EXPECT_NE(r.err.find("\nripped 7 of 7 audio tracks of D: into rips\n"), std::string::npos)
        << r.err;
    // Seven lines for the tracks and one for the disc; an extra warning or progress line would
    // change the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 8);
}

// The version on its first line, as scripts take it, then the copyright and the licence; -V
// is the same.
TEST(Play, VersionGivesTheLicence)
{
    std::string dir = work_dir();
    auto r = run_play(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^cda-play [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << r.out;
    EXPECT_NE(r.out.find("\nCopyright (C) "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nLicense GPL-2.0-or-later"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty());
    auto short_form = run_play(dir, {"-V"});
    EXPECT_EQ(short_form.status, 0);
    // Compares the full text, so the short form cannot drift from the long one in any line.
    EXPECT_EQ(short_form.out, r.out);
}

// -q leaves out the summary line of each track; what fails is still said.
TEST(Play, QuietSaysOnlyWhatFails)
{
    std::string dir = work_dir();
    // For each case, an empty err demands an empty stderr, while any other value is only the start
    // that stderr must have.
    struct quiet_case {
        const char *name;
        std::vector<std::string> args;
        int status;
        std::string err;  // all of stderr, or its start where it names a path
    };
    // clang-format off
    const quiet_case cases[] = {
        {"a track", with_disc({"-q", "--null", track_path(PCM_TRACK)}), 0, ""},
        {"a track, --quiet", with_disc({"--quiet", "--raw", "t.raw", track_path(PCM_TRACK)}), 0, ""},
        {"a whole disc", with_disc({"-q", "--null", "D:"}), 0, ""},
        {"a track that is not there", with_disc({"-q", "--null", "D:\\Track09.cda"}), 1, "cda-play: "},
        {"an output refused", with_disc({"-q", "--out", "/dev/tty", track_path(PCM_TRACK)}), 1, "cda-play: "},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_play(dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // Checked for the failing cases too, where the comparison of the start alone would let a
        // summary line after the error pass.
        EXPECT_EQ(r.err.find("played "), std::string::npos) << r.err;
    }
}

// Runs each wrong use or failing source and checks the exit status, the message and that no output
// file remains. Status 1 means that the work failed, status 2 that the command line itself was
// wrong.
TEST(Play, FailuresSayWhatAndLeaveNoFile)
{
    std::string dir = work_dir();
    // An absolute path inside the work directory, given to most cases so that a file made before
    // the failure would be found by the check at the end of the loop.
    std::string out = dir + "/out.wav";
    struct failure_case {
        const char *name;
        std::vector<std::string> args;
        // A setting for the environment of the run, empty for the cases that mount by option or
        // not at all.
        std::string env;
        int status;
        // Fragments that must all occur in the message, in any order; the rest of the text is left
        // open.
        std::vector<std::string> says;
        bool without_a_cd_drive = false;  // only where the machine has none
    };
    const std::string disc = "D=" + image_path("disc.cue");
    // clang-format off
    const failure_case cases[] = {
        {"unmounted drive letter", {"--drive", disc, "--out", out, "Q:\\Track01.cda"}, "", 1,
         {"no drive Q: (mount one with --drive Q=IMAGE or a device, --drive Q=/dev/sr0, or name "
          "the image or device itself)"}},
        {"missing source", {"--drive", "D=/nonexistent/disc.cue", "--out", out, track_path(1)}, "", 1,
         {"cannot open", "/nonexistent/disc.cue"}},
        {"missing source in the environment", {"--out", out, track_path(1)}, "CDA_DRIVE_D=/nonexistent/disc.cue", 1,
         {"cannot open", "/nonexistent/disc.cue", "(CDA_DRIVE_D)"}},
        {"track the disc lacks", {"--drive", disc, "--out", out, "D:\\Track09.cda"}, "", 1,
         {"the disc in D: has no audio track file 'D:\\Track09.cda'"}},
        {"a file that is no image, as the operand", {"--list", image_path("notes.txt")}, "", 1,
         {"cannot open disc image or device '" + image_path("notes.txt") + "': not a disc image"}},
        {"a file that is no image, to be written", {"--out", out, image_path("notes.txt")}, "", 2,
         {"a whole disc is played, not written"}},
        {"track file copied to an ordinary disk", {"--drive", disc, "--out", out, image_path("Track01.cda")}, "", 1,
         {"'" + image_path("Track01.cda") + "' is not a track of a mounted drive"}},
        {"ordinary WAV file", {"--drive", disc, "--info", image_path("tone.wav")}, "", 1,
         {"'" + image_path("tone.wav") + "': a sound file, not a disc image"}},
        {"seek past the end", {"--drive", disc, "--seek", "100", "--out", out, track_path(LONG_TRACK)}, "", 1,
         {"cda-play: seek 100 s is past the end of the 13.33 s track\n"}},
        {"seek to the end exactly", {"--drive", disc, "--seek", "6", "--raw", out, track_path(PCM_TRACK)}, "", 1,
         {"cda-play: seek 6 s is past the end of the 6 s track\n"}},
        {"missing ordinary file", {"--out", out, "/nonexistent/file.cda"}, "", 1,
         {"cannot open '/nonexistent/file.cda': No such file or directory"}},
        {"unwritable output", {"--drive", disc, "--out", "/nonexistent/dir/x.wav", track_path(1)}, "", 1,
         {"cannot write '/nonexistent/dir/x.wav': No such file or directory"}},
        {"missing module", {"--plugin", "/nonexistent/cda.plg", "--drive", disc, "--out", out, track_path(1)}, "", 1,
         {"cannot load the module '/nonexistent/cda.plg'"}},
        {"library that is no module", {"--plugin", CDA_NOT_A_MODULE, "--drive", disc, "--out", out, track_path(1)}, "",
         1, {"exports no plugin_open"}},
        {"no track file", {"--out", out}, "", 2, {"no track file given"}},
        {"two track files", {track_path(1), track_path(2)}, "", 2, {"give one track file"}},
        {"unknown option", {"--loud", track_path(1)}, "", 2, {"unknown option '--loud'"}},
        {"drive without a source", {"--drive", "D", track_path(1)}, "", 2, {"--drive takes L=SOURCE"}},
        {"drive that is no letter", {"--drive", "1=disc.cue", track_path(1)}, "", 2, {"--drive takes L=SOURCE"}},
        {"negative seek", {"--seek", "-1", "--out", out, track_path(1)}, "", 2, {"--seek takes"}},
        {"seek that is no number", {"--seek", "1s", "--out", out, track_path(1)}, "", 2, {"--seek takes"}},
        {"seek in hexadecimal", {"--seek", "0x2", "--out", out, track_path(1)}, "", 2,
         {"--seek takes seconds from 0 to 86400 in decimal digits, not '0x2'"}},
        {"seek with an exponent", {"--seek", "1e1", "--out", out, track_path(1)}, "", 2, {"not '1e1'"}},
        {"seek with a dot and no fraction", {"--seek", "2.", "--out", out, track_path(1)}, "", 2, {"not '2.'"}},
        {"one drive letter twice", {"--drive", disc, "--drive", "d=other.cue", "--info", track_path(1)}, "", 2,
         {"--drive D= is given twice ('" + image_path("disc.cue") + "' and 'other.cue')"}},
        {"control bytes in a name", {"--drive", disc, "--out", "/nonexistent/\x1b[2J\r.wav", track_path(1)}, "", 1,
         {"cannot write '/nonexistent/\\x1b[2J\\r.wav': No such file or directory"}},
        {"control bytes in a source", {"--drive", "D=/nonexistent/\x1b]0;title\a.cue", "--info", track_path(1)}, "",
         1, {"/nonexistent/\\x1b]0;title\\x07.cue"}},
        {"option without its value", {track_path(1), "--out"}, "", 2, {"option --out needs a value"}},
        {"an empty value after =", {"--plugin=", track_path(1)}, "", 2, {"option --plugin needs a value"}},
        {"a flag given a value", {"--info=yes", track_path(1)}, "", 2, {"unknown option '--info=yes'"}},
        {"a value after = for a drive", {"--drive=D", track_path(1)}, "", 2, {"--drive takes L=SOURCE"}},
        {"info with an output", {"--info", "--out", out, track_path(1)}, "", 2, {"--info reads no audio"}},
        {"both outputs one file", {"--out", out, "--raw", out, track_path(1)}, "", 2, {"name the same file"}},
        {"list with no drive and no CD drive", {"--list"}, "", 1,
         {"no CD drive found: name a disc image or a device, such as 'cda-play album.cue' or "
          "'cda-play /dev/sr0'"}, true},
        {"list with a drive mounted and none named", {"--drive", disc, "--list"}, "", 2, {"no drive given"}},
        {"list of an image that is not there", {"--list", "disc.cue"}, "", 1,
         {"cannot open disc image or device 'disc.cue': no such file"}},
        {"list with an output", {"--list", "--raw", out, "D:"}, "", 2, {"--list reads no audio"}},
        {"json without list", {"--json", track_path(1)}, "", 2, {"--json goes with --list"}},
        {"raw files without rip-all", {"--raw-files", track_path(1)}, "", 2, {"--raw-files goes with --rip-all"}},
        {"rip-all with a seek", {"--rip-all", dir, "--seek", "1", "D:"}, "", 2, {"--rip-all names its own files"}},
        {"list and rip-all", {"--list", "--rip-all", dir, "D:"}, "", 2, {"give one of --info, --list and --rip-all"}},
        {"a device and null", {"--device", "null", "--null", track_path(1)}, "", 2, {"give one of --device and --null"}},
        {"a device with an output", {"--device", "null", "--out", out, track_path(1)}, "", 2, {"--device goes with playing"}},
        {"null with a list", {"--null", "--list", "D:"}, "", 2, {"--null goes with playing"}},
        {"list of an unmounted drive", {"--list", "Q:"}, "", 1,
         {"no drive Q: (mount one with --drive Q=IMAGE or a device, --drive Q=/dev/sr0"}},
        {"rip-all of an unmounted drive", {"--rip-all", dir + "/rips", "Q:"}, "", 1, {"no drive Q:"}},
    };
    // clang-format on
    // The system's own drives, where libcdio's scan would find one.
    bool has_cd_drive = false;
    for (const char *device : {"/dev/cdrom", "/dev/dvd", "/dev/sr0", "/dev/sr1"})
        has_cd_drive = has_cd_drive || std::filesystem::exists(device);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With a real drive present, --list without an operand could find it and not fail, so the
        // case is passed over on such machines.
        if (c.without_a_cd_drive && has_cd_drive)
            continue;
        auto r = run_play(dir, c.args, c.env);
        EXPECT_EQ(r.status, c.status);
        // Holds for --list and --info as well: a failure must not leave part of a report on stdout
        // for a script to read.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("cda-play: ", 0), 0u) << r.err;
        for (const auto &text : c.says)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        // One line; a usage error adds where to find help.
        size_t lines = static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
        // Counting lines also shows that a name with a line break or a second error does not
        // spread the message over more lines than expected.
        EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << r.err;
        // Bytes below 0x20 have none of the top three bits set, so the mask finds control
        // characters: escape, 0x1b, gives 0, while a space, 0x20, does not. The message's own line
        // breaks are let through. A file name echoed unescaped would fail here.
        EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(),
                                [](char b) { return b != '\n' && (b & 0xe0) == 0; }),
                  0)
            << r.err;
        // The directory is shared by the cases, and checking after each one names the case that
        // left a file.
        EXPECT_TRUE(files_in(dir).empty());
    }
}

// --help lists every option, and each it lists works when used as its line shows it.
TEST(Play, EveryOptionHelpNamesIsAccepted)
{
    std::string dir = work_dir();
    auto help = run_play(dir, {"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    // The long options found in the help text. They are compared with the table of uses in both
    // directions, so an option added to or removed from the help needs the same change here.
    std::set<std::string> named;
    std::istringstream lines(help.out);
    // "  --out FILE.wav  ...", or "  -q, --quiet  ..." with the short form first.
    const std::regex option_line("  (-[a-zA-Z], )?(--[a-z-]+)( [A-Z][^ ]*)?( .*)?");
    std::map<std::string, std::string> short_forms;
    size_t line_count = 0;
    for (std::string line; std::getline(lines, line); ++line_count) {
        // Applies to every line of the help, not only to those that describe an option, so that
        // none wraps on a terminal of 80 columns.
        EXPECT_LE(line.size(), 80u) << line;
        // The match refers into the current line, so what is needed from it is copied into the set
        // and the map before the next line is read.
        std::smatch m;
        if (std::regex_match(line, m, option_line)) {
            named.insert(m[2]);
            // The group holds the short form with its comma and space, as in "-q, "; the first two
            // characters are the option alone.
            if (m[1].matched)
                short_forms[m[1].str().substr(0, 2)] = m[2];
        }
    }
    EXPECT_LE(line_count, 40u) << "--help is one screen";
    EXPECT_NE(help.out.find("see cda-play(1)"), std::string::npos);
    const std::map<std::string, std::string> expected_short = {
        {"-h", "--help"}, {"-q", "--quiet"}, {"-V", "--version"}};
    // Compared as a whole, so a new short form in the help fails until it is listed above.
    EXPECT_EQ(short_forms, expected_short);
    // One working command line for each option, together with the option it depends on: --json
    // needs --list, and --raw-files needs --rip-all. The runs share one work directory, so each
    // rip goes to a directory of its own.
    const std::map<std::string, std::vector<std::string>> uses = {
        {"--drive", {"--drive", "D=" + image_path("disc.cue"), "--info", track_path(PCM_TRACK)}},
        {"--info", with_disc({"--info", track_path(PCM_TRACK)})},
        {"--out", with_disc({"--out", "track.wav", track_path(PCM_TRACK)})},
        {"--raw", with_disc({"--raw", "track.raw", track_path(PCM_TRACK)})},
        {"--seek", with_disc({"--seek", "2", "--raw", "seek.raw", track_path(PCM_TRACK)})},
        // ALSA's own `null` PCM: a device every libasound has, with no card behind it.
        {"--device", with_disc({"--device", "null", track_path(PCM_TRACK)})},
        {"--null", with_disc({"--null", track_path(PCM_TRACK)})},
        {"--retries", with_disc({"--retries", "2", "--null", track_path(PCM_TRACK)})},
        {"--skip-unreadable", with_disc({"--skip-unreadable", "--rip-all", "rips-skip", "D:"})},
        {"--deemphasis", with_disc({"--deemphasis", "--out", "emph.wav", track_path(PCM_TRACK)})},
        {"--no-deemphasis", with_disc({"--no-deemphasis", "--null", track_path(PCM_TRACK)})},
        {"--list", with_disc({"--list", "D:"})},
        {"--json", with_disc({"--list", "--json", "D:"})},
        {"--rip-all", with_disc({"--rip-all", "rips", "D:"})},
        {"--raw-files", with_disc({"--rip-all", "rips-raw", "--raw-files", "D:"})},
        {"--flac", with_disc({"--rip-all", "rips-flac", "--flac", "D:"})},
        {"--verify", with_disc({"--rip-all", "rips-verified", "--verify", "D:"})},
        {"--plugin", with_disc({"--plugin", CDA_PLUGIN, "--info", track_path(PCM_TRACK)})},
        {"--quiet", with_disc({"--quiet", "--null", track_path(PCM_TRACK)})},
        {"--version", {"--version"}},
        {"--help", {"--help"}},
    };
    // The first direction: each option in the table must still be listed in the help.
    for (const auto &use : uses)
        EXPECT_EQ(named.count(use.first), 1u) << use.first << " is missing from --help";
    EXPECT_NE(
        help.out.find("The module stops reading 290 sectors (3.9 s) before each track's end."),
        std::string::npos);
    for (const auto &option : named) {
        SCOPED_TRACE(option);
        auto use = uses.find(option);
        // The other direction: a listed option without an entry stops the test, since the iterator
        // is used on the next line and would point at nothing.
        ASSERT_NE(use, uses.end()) << "--help names an option this test cannot use";
        auto r = run_play(dir, use->second);
        EXPECT_EQ(r.status, 0) << r.err;
        // Error messages start with this prefix, so a run that complains but still ends with
        // status 0 fails as well. The output of --version has the name without the colon and is on
        // stdout.
        EXPECT_EQ(r.err.find("cda-play: "), std::string::npos) << r.err;
    }
}

}  // namespace
