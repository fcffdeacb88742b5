// Rips as other programs read them: disc.cue by cda-play, cueprint, cdrdao and cd-info; the
// tags by ffprobe and mediainfo; FLAC by flac and metaflac; rip.log's CRCs against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "bin_cue_drive.h"
#include "device_layer.h"
#include "e2e_support.h"
#include "player.h"
#include "scratch_dir.h"

namespace {

using namespace e2e;
using cda_test::run_player;

const std::string ESC = "\x1B";

// A cdrdao table (its strings take any byte, as \ooo) of two tracks of the fixture's image
// with the names a sheet cannot carry as they are: a double quote, a line break; and the
// control bytes it can: ESC and TAB.
std::string hostile_table()
{
    std::string toc = (cda_test::scratch_dir() / "hostile.toc").string();
    bool written = cda_test::write_file(
        toc, "CD_DA\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n"
             "    TITLE \"Caf\\303\\251 \\\"Live\\\"\"\n    PERFORMER \"\\343\\202\\253 Band\"\n"
             "  }\n}\n"
             "TRACK AUDIO\nISRC \"GBAYE9700007\"\nCD_TEXT {\n  LANGUAGE 0 {\n"
             "    TITLE \"Red\\033[31m\\011Blue\"\n  }\n}\nFILE \"" +
                 image_path("disc.bin") +
                 "\" 0 00:10:00\n"
                 "TRACK AUDIO\nCD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"Line one\\012Line two\"\n"
                 "  }\n}\nFILE \"" +
                 image_path("disc.bin") + "\" 00:10:00 00:08:00\n");
    EXPECT_TRUE(written);
    return toc;
}

cda_platform::disc_text text_of_sheet(const std::string &path, std::string *error)
{
    auto drive = cda_platform::open_bin_cue(path, error);
    return drive ? drive->text() : cda_platform::disc_text{};
}

std::string ffprobe_tags(const std::string &path)
{
    return command_output("ffprobe -v error -show_entries format_tags -of default=nw=1:nk=0 " +
                          quote(path) + " 2>&1");
}

// disc.cue keeps every name byte for byte that a sheet can carry, changes a quote and a line
// break to what it can and says so, while the tags keep them; cueprint, cdrdao and cd-info
// read it without an error.
TEST(RipReaders, DiscSheetIsReadBackByEveryReader)
{
    std::string dir = work_dir() + "/hostile";
    auto r = run_player({"--drive", "D=" + hostile_table(), "--rip-all", dir, "--raw-files", "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *note :
         {"cda-play: disc.cue: the disc's TITLE holds a double quote, written as ' (the tags keep "
          "it)\n",
          "cda-play: disc.cue: track 2's TITLE holds a line break, written as a blank (the tags "
          "keep it)\n"})
        EXPECT_NE(r.err.find(note), std::string::npos) << note << " in " << r.err;
    cda_platform::unmount_all();

    const std::string sheet = dir + "/disc.cue";
    std::string error;
    cda_platform::disc_text back = text_of_sheet(sheet, &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(back.disc.title, "Caf\xC3\xA9 'Live'");
    EXPECT_EQ(back.disc.performer, "\xE3\x82\xAB Band");
    ASSERT_NE(back.track(1), nullptr);
    EXPECT_EQ(back.track(1)->title, "Red" + ESC + "[31m\tBlue");
    EXPECT_EQ(back.track(1)->isrc, "GBAYE9700007");
    ASSERT_NE(back.track(2), nullptr);
    EXPECT_EQ(back.track(2)->title, "Line one Line two");
    EXPECT_EQ(text_of(sheet).find("REM DISCID "), 0u) << text_of(sheet);

    // The tags keep what the sheet could not.
    std::string one = ffprobe_tags(dir + "/track01.wav"), two = ffprobe_tags(dir + "/track02.wav");
    EXPECT_NE(one.find("TAG:title=Red" + ESC + "[31m\tBlue\n"), std::string::npos) << one;
    EXPECT_NE(one.find("TAG:album=Caf\xC3\xA9 \"Live\"\n"), std::string::npos) << one;
    EXPECT_NE(two.find("TAG:title=Line one\nLine two\n"), std::string::npos) << two;

    int status = -1;
    std::string printed = command_output("cueprint " + quote(sheet) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("title:\t\tCaf\xC3\xA9 'Live'\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("ISRC:\t\tGBAYE9700007\n"), std::string::npos) << printed;
    std::string toc =
        command_output("cd " + quote(dir) + " && cdrdao show-toc disc.cue 2>&1", &status);
    EXPECT_EQ(status, 0) << toc;
    EXPECT_NE(toc.find("TRACK  2"), std::string::npos) << toc;
    EXPECT_EQ(toc.find("ERROR"), std::string::npos) << toc;
    // libcdio's cue driver reads one BINARY file named as the sheet (NAME.bin): the rips'
    // sectors in a row beside a copy of the sheet give it that.
    std::string cd_info_dir = dir + "/cd-info";
    std::filesystem::create_directory(cd_info_dir);
    std::filesystem::copy_file(sheet, cd_info_dir + "/disc.cue");
    {
        std::ofstream bin(cd_info_dir + "/disc.bin", std::ios::binary);
        for (const char *raw : {"/track01.raw", "/track02.raw"}) {
            std::vector<uint8_t> bytes = read_file(dir + raw);
            bin.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }
    std::string info = command_output("cd-info --no-device-info --no-disc-mode --cue-file " +
                                          quote(cd_info_dir + "/disc.cue") + " 2>&1",
                                      &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("CD-ROM Track List (1 - 2)"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
}

// A sheet of 700 KB in Windows-1252 is twice that in UTF-8: disc.cue cuts the longest
// names to stay within what the sheet reader takes, says so, and reads back; the tags
// keep the names whole.
TEST(RipReaders, DiscSheetStaysWithinWhatTheReaderTakes)
{
    std::string dir = work_dir();
    std::string latin(350000, '\xE9');  // é: two bytes in UTF-8
    std::string euros(350000, '\x80');  // €: three
    ASSERT_TRUE(cda_test::write_file(dir + "/big.cue", "TITLE \"" + latin + "\"\nPERFORMER \"" +
                                                           euros + "\"\nFILE \"" +
                                                           image_path("disc.bin") +
                                                           "\" BINARY\nTRACK 01 AUDIO\n"
                                                           "INDEX 01 00:00:00\n"));
    auto r = run_player({"--drive", "D=" + dir + "/big.cue", "--rip-all", dir + "/rips", "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(" bytes a sheet may hold (the tags keep them whole)\n"), std::string::npos)
        << r.err;
    cda_platform::unmount_all();
    const std::string sheet = dir + "/rips/disc.cue";
    EXPECT_LE(std::filesystem::file_size(sheet), 1u << 20);
    auto again = run_player({"--drive", "E=" + sheet, "--list", "E:"});
    EXPECT_EQ(again.status, 0) << again.err;
    std::string error;
    cda_platform::disc_text back = text_of_sheet(sheet, &error);
    ASSERT_TRUE(error.empty()) << error;
    std::string e_acute, euro;
    for (size_t i = 0; i < latin.size(); i++)
        e_acute += "\xC3\xA9", euro += "\xE2\x82\xAC";
    EXPECT_GT(back.disc.title.size(), 100000u);
    EXPECT_EQ(e_acute.compare(0, back.disc.title.size(), back.disc.title), 0);
    EXPECT_EQ(euro.compare(0, back.disc.performer.size(), back.disc.performer), 0);
    EXPECT_EQ(back.disc.performer.size() % 3, 0u) << "cut inside a character";
    EXPECT_NE(ffprobe_tags(dir + "/rips/track01.wav").find("TAG:album=" + e_acute + "\n"),
              std::string::npos);
    cda_platform::unmount_all();
}

// Japanese and Windows-1252 names, and an ISRC, as mediainfo shows them: every name as
// written, the ISRC as one (not as the file's source).
TEST(RipReaders, MediainfoShowsTheNamesAsWritten)
{
    std::string dir = work_dir();
    // One line in Windows-1252 in a UTF-8 sheet, as an editor leaves it.
    ASSERT_TRUE(cda_test::write_file(
        dir + "/mixed.cue",
        "TITLE \"L\x92\xE9t\xE9 indien\"\nPERFORMER \"Caf\xC3\xA9 Band\"\nFILE \"" +
            image_path("disc.bin") +
            "\" BINARY\nTRACK 01 AUDIO\n"
            "TITLE \"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\"\n"
            "ISRC GBAYE9700007\nINDEX 01 00:00:00\n"));
    auto r = run_player({"--drive", "D=" + dir + "/mixed.cue", "--rip-all", dir + "/rips", "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    cda_platform::unmount_all();
    std::string shown = command_output("mediainfo " + quote(dir + "/rips/track01.wav") + " 2>&1");
    for (const char *line :
         {"Album                                    : L\xE2\x80\x99\xC3\xA9t\xC3\xA9 indien\n",
          "Performer                                : Caf\xC3\xA9 Band\n",
          "Track name                               : \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\n",
          "ISRC                                     : GBAYE9700007\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    EXPECT_EQ(shown.find("Original source form"), std::string::npos) << shown;
}

// --flac: flac -t passes, flac -d gives the bytes --raw gives, metaflac reads the tags and
// the MD5; disc.cue names the FLAC files and cda-play reads it back. A FIFO is written as a
// stream.
TEST(RipReaders, FlacRipsAreReadByFlacAndMetaflac)
{
    std::string dir = work_dir();
    ASSERT_TRUE(cda_test::write_file(
        dir + "/named.cue", "REM GENRE Jazz\nREM DATE 1999\nTITLE \"Stra\xC3\x9F"
                            "e\"\n"
                            "PERFORMER \"Caf\xC3\xA9 Band\"\nFILE \"" +
                                image_path("disc.bin") +
                                "\" BINARY\nTRACK 01 AUDIO\nTITLE \"One\"\nCOMPOSER \"C\"\n"
                                "ISRC USABC9900001\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                                "TITLE \"Two\"\nPERFORMER \"Guest\"\nINDEX 01 00:06:00\n"));
    const std::string rips = dir + "/rips";
    auto r = run_player(
        {"--drive", "D=" + dir + "/named.cue", "--rip-all", rips, "--flac", "--raw-files", "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(rips),
              (std::set<std::string>{"disc.cue", "rip.log", "track01.flac", "track01.raw",
                                     "track02.flac", "track02.raw"}));
    int status = -1;
    for (const char *name : {"track01", "track02"}) {
        SCOPED_TRACE(name);
        std::string flac = rips + "/" + name + ".flac", decoded = rips + "/" + name + ".decoded";
        std::string tested = command_output("flac -t -s " + quote(flac) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << tested;
        tested =
            command_output("flac -d -s -f --force-raw-format --endian=little --sign=signed -o " +
                               quote(decoded) + " " + quote(flac) + " 2>&1",
                           &status);
        EXPECT_EQ(status, 0) << tested;
        EXPECT_TRUE(same_bytes(read_file(decoded), read_file(rips + "/" + name + ".raw")));
        std::string md5 = command_output("metaflac --show-md5sum " + quote(flac));
        EXPECT_NE(md5, "00000000000000000000000000000000\n");
    }
    std::string tags =
        command_output("metaflac --export-tags-to=- " + quote(rips + "/track01.flac"));
    std::string freedb = tags.substr(tags.find("DISCID=") + 7, 8);
    EXPECT_EQ(tags.substr(0, tags.find("DISCID=")),
              "TITLE=One\nARTIST=Caf\xC3\xA9 Band\nALBUM=Stra\xC3\x9F"
              "e\nALBUMARTIST=Caf\xC3\xA9 "
              "Band\nCOMPOSER=C\nTRACKNUMBER=1\nTRACKTOTAL=2\n");
    EXPECT_NE(tags.find("\nMUSICBRAINZ_DISCID="), std::string::npos) << tags;
    EXPECT_NE(tags.find("\nISRC=USABC9900001\nGENRE=Jazz\nDATE=1999\n"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("PRE_EMPHASIS"), std::string::npos) << "no track is flagged";
    std::string sheet = text_of(rips + "/disc.cue");
    EXPECT_NE(sheet.find("REM DISCID " + freedb + "\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("FILE \"track01.flac\" WAVE\n"), std::string::npos) << sheet;
    cda_platform::unmount_all();
    auto again = run_player(
        {"--drive", "E=" + rips + "/disc.cue", "--raw", dir + "/again.raw", "E:\\Track01.cda"});
    EXPECT_EQ(again.status, 0) << again.err;
    std::vector<uint8_t> ripped = read_file(rips + "/track01.raw"),
                         back = read_file(dir + "/again.raw");
    ASSERT_LE(back.size(), ripped.size());
    EXPECT_TRUE(
        same_bytes(back, std::vector<uint8_t>(ripped.begin(), ripped.begin() + back.size())));
    cda_platform::unmount_all();

    // Through a FIFO: STREAMINFO goes first with the sample count the module will deliver.
    std::string fifo = dir + "/stream.flac", got = dir + "/got.flac";
    std::string cmd =
        "mkfifo " + quote(fifo) + " && { timeout 60 cat " + quote(fifo) + " >" + quote(got) + " & } && (" +
        play_command(dir,
                     {"--drive", "D=" + dir + "/named.cue", "--out", fifo, "D:\\Track02.cda"}) +
        ") 2>/dev/null; played=$?; wait; exit $played";
    command_output(cmd, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string tested = command_output("flac -t -s " + quote(got) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << tested;
    EXPECT_EQ(command_output("metaflac --show-total-samples " + quote(got)),
              std::to_string(read_file(rips + "/track02.raw").size() / 4) + "\n");
}

// rip.log: the drive, the disc's IDs, a line a track with its sectors, zlib's CRC-32 of the
// bytes delivered, its retries, unreadable spans and file; the summary's status last.
TEST(RipReaders, RipLogGivesEachTracksCrc)
{
    std::string dir = work_dir();
    auto r = run_player({"--drive", "D=" + image_path("disc.cue"), "--rip-all", dir + "/rips",
                         "--raw-files", "D:"});
    ASSERT_EQ(r.status, 0) << r.err;
    cda_platform::unmount_all();
    std::string log = text_of(dir + "/rips/rip.log");
    EXPECT_EQ(log.substr(0, log.find("musicbrainz: ")),
              "cda-play rip log\ndrive:       D: serving " + image_path("disc.cue") + "\n");
    EXPECT_NE(log.find("\nfreedb:      "), std::string::npos) << log;
    std::vector<track> layout = disc_layout();
    for (size_t i = 0; i < layout.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "track%02zu", i + 1);
        std::vector<uint8_t> raw = read_file(dir + "/rips/" + name + ".raw");
        uLong crc = crc32(crc32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
        auto delivered = static_cast<uint32_t>(raw.size() / SECTOR_BYTES);
        char line[256];
        std::snprintf(line, sizeof line,
                      "\ntrack %02zu  sectors %u delivered, %u not delivered  CRC32 %08lX  "
                      "retries 0  unreadable none  %s.wav\n",
                      i + 1, delivered, layout[i].sectors - delivered, crc, name);
        EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
    }
    EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1),
              "ripped 7 of 7 audio tracks of D: into " + dir + "/rips; status ok\n");
}

}  // namespace
