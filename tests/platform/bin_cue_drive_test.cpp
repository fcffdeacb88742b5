// The tables of contents of the cue sheets the reader takes, and the sheets it turns
// down, each with its reason. The bytes of each layout: tests/e2e/image_layout_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "bin_cue_drive.h"
#include "disc_files.h"
#include "shell_quote.h"
#include "memory_drive.h"

namespace cda_platform {
namespace {

using cda_test::fifo_release;
using cda_test::image_dir;
using cda_test::read_one_sector;

// Feeds cue sheets, written as text files, to open_bin_cue and checks what comes back: a drive
// whose table of contents, sectors and text fit the sheet, or no drive and an error that gives the
// reason. SetUp puts a data file of 20 sectors in the test's folder before the test body runs, so
// most sheets need only name disc.bin, and the expected starts and lead-outs are counted from that
// length. Sheets that are taken may also yield notes, which the later tests count and match. Most
// tests are tables of cases run in one loop, where a trace names the case that failed.
class BinCueDrive : public ::testing::Test {
protected:
    // 20 sectors of data in disc.bin.
    void SetUp() override { dir_.write("disc.bin", make_pattern_disc({20})->image()); }

    // Puts the sheet beside disc.bin, since a relative FILE name is looked up from the sheet's
    // folder. The name sheet.cue is used again by the next call, so a test that needs two sheets
    // side by side, or a sheet of another name, calls open_bin_cue itself. `error` may be null.
    std::shared_ptr<cd_drive> open(const std::string &sheet, std::string *error)
    {
        return open_bin_cue(dir_.write("sheet.cue", sheet), error);
    }

    // googletest builds a new fixture object for each test, so files that one test adds through
    // its own dir_ object are not meant for the next one.
    image_dir dir_;
};

// The starts are in sectors from the start of the disc, 75 frames to the second, so 00:00:10 in
// the first file is sector 10. A second FILE goes on where the first ended: 20 sectors, then
// PREGAP 3, puts track 2 at 23; its own 20 sectors end at 43, and POSTGAP 1 moves the lead-out to
// 44.
TEST_F(BinCueDrive, ReadsTheSheetsOfOneBinaryFile)
{
    // The numbers are the ones the table of contents must give, not the ones the sheet lists. With
    // tracks 1 and 3 only, the table still has an entry for 2, which starts at 12 like track 3 and
    // so has no length.
    struct sheet_case {
        const char *name;
        const char *sheet;
        uint8_t first, last;
        // One entry more than there are tracks, the last one being the lead-out. Four are enough
        // for three tracks; a case with more needs both this array and `control` made longer.
        uint32_t starts[4];
        uint8_t control[3];  // the data bit and the flags
    };
    // clang-format off
    const sheet_case cases[] = {
        {"plain", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n",
         1, 2, {0, 10, 20}, {0, 0}},
        {"remarks, titles, flags (the table's control bits), a pregap in the file, CRLF",
         "\xEF\xBB\xBFREM GENRE Test\r\nTITLE \"A Disc\"\r\nFILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
         "    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PERFORMER \"Someone\"\r\n"
         "    INDEX 00 00:00:05\r\n    INDEX 01 00:00:07\r\n",
         1, 2, {0, 7, 20}, {2, 0}},
        {"every flag, SCMS none", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nFLAGS PRE 4CH\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nflags dcp scms pre\nINDEX 01 00:00:10\n",
         1, 2, {0, 10, 20}, {0x9, 0x3}},
        {"lower case, unquoted name", "file disc.bin binary\ntrack 03 audio\nindex 01 00:00:02\n", 3, 3, {2, 20},
         {0}},
        {"numbers as written: no track 2", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                          "TRACK 03 AUDIO\nINDEX 01 00:00:12\n",
         1, 3, {0, 12, 12, 20}, {0, 0, 0}},
        {"two files, a gap of silence between", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                                 "FILE disc.bin BINARY\nTRACK 02 AUDIO\nPREGAP 00:00:03\nINDEX 01 00:00:00\n"
                                                 "POSTGAP 00:00:01\n",
         1, 2, {0, 23, 44}, {0, 0}},
        {"a data track after the audio", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         "TRACK 02 MODE1/2352\nINDEX 01 00:00:15\n",
         1, 2, {0, 15, 20}, {0, 4}},
    };
    // clang-format on
    for (const sheet_case &c : cases) {
        // Names the case in the message of a failed check, as the line number is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        std::string error;
        std::shared_ptr<cd_drive> drive = open(c.sheet, &error);
        // An ASSERT, as the drive is used right after it; it ends the whole test, so the cases
        // after a sheet that was refused do not run.
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        EXPECT_EQ(toc.FirstTrack, c.first);
        EXPECT_EQ(toc.LastTrack, c.last);
        // Counted from the track numbers, not from the TRACK lines: first 1 and last 3 make 3,
        // though that sheet has two tracks. A disc that starts at track 3 has its entry at index
        // 0, not 3.
        int count = c.last - c.first + 1;
        // Runs one past the last track to take in the lead-out, whose entry follows the tracks
        // directly and bears LEADOUT_TRACK as its number.
        for (int i = 0; i <= count; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(toc_entry_lba(toc.TrackData[i]), c.starts[i]);
            EXPECT_EQ(toc.TrackData[i].TrackNumber, i < count ? c.first + i : LEADOUT_TRACK);
            // The lead-out's control bits are not compared, and `control` has no room for them:
            // with three tracks, index 3 would be past its end.
            if (i < count) {
                EXPECT_EQ(toc.TrackData[i].Control, c.control[i]);
            }
        }
    }
}

// Several sheets name files that this test does not create, such as disc.mp3 and disc.wav. They
// must still fail for the FILE type or the track mode, not for the absent file, so those checks
// have to come before the files are looked up.
TEST_F(BinCueDrive, TurnsDownWhatItCannotServe)
{
    using namespace std::string_view_literals;
    struct sheet_case {
        const char *name;
        // A view with its own length, because one sheet holds a NUL byte: a plain C string would
        // end there, and the case would test a shorter sheet.
        std::string_view sheet;
        // Only a part of the message, searched for anywhere in it. Cases whose message holds the
        // path of the test's folder give just the piece before or after that path.
        const char *reason;
    };
    // clang-format off
    constexpr sheet_case cases[] = {
        {"no FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: TRACK before FILE"},
        {"an MP3 file", "FILE \"disc.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: FILE type 'MP3'"},
        {"a mode of no CD", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE3/2352\nINDEX 01 00:00:00\n", "line 2: track mode 'MODE3/2352'"},
        {"cooked and raw sectors in one file", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                                               "TRACK 02 AUDIO\nINDEX 01 00:00:02\n",
         "line 4: TRACK 02 of 2352-byte sectors in 'disc.bin', whose tracks before it have 2048-byte sectors"},
        {"cooked data in a sound file", "FILE \"disc.wav\" WAVE\nTRACK 01 MODE1/2048\n", "line 2: a data track of 2048-byte sectors in a sound file"},
        {"no tracks", "FILE \"disc.bin\" BINARY\n", "no TRACK"},
        {"no INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n",
         "TRACK 01 (line 2) has no INDEX 01"},
        {"INDEX before TRACK", "FILE \"disc.bin\" BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before TRACK"},
        {"FLAGS before TRACK", "FILE \"disc.bin\" BINARY\nFLAGS DCP\n", "line 2: FLAGS before TRACK"},
        {"a flag of no sheet", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nFLAGS DCP COPY\n",
         "line 3: flag 'COPY' (DCP, 4CH, PRE and SCMS are flags)"},
        // frame should be less than 75
        {"bad MSF", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:19:75\n",
         "line 3: INDEX needs a number and mm:ss:ff: '00:19:75': the frame 75 is out of range (0-74)"},
        {"seconds past 59", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 00:60:00\n",
         "line 3: PREGAP needs mm:ss:ff: '00:60:00': the seconds 60 are out of range (0-59)"},
        {"MSF missing a field", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "line 3: INDEX"},
        {"track 0", "FILE \"disc.bin\" BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", "line 2: TRACK needs"},
        {"tracks out of order", "FILE \"disc.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: TRACK 02 after TRACK 03"},
        {"a number twice", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
         "line 4: TRACK 01 after TRACK 01"},
        {"starting where another starts", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\n"
                                          "TRACK 02 AUDIO\nINDEX 01 00:00:05\n",
         "line 5: TRACK 02 starts where TRACK 01 starts (line 3)"},
        {"starting before the one before", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\n"
                                           "TRACK 02 AUDIO\nINDEX 01 00:00:04\n",
         "line 5: TRACK 02 starts before TRACK 01 starts (line 3)"},
        {"a pregap before the track before", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\n"
                                             "TRACK 02 AUDIO\nINDEX 00 00:00:02\nINDEX 01 00:00:08\n",
         "line 5: INDEX 00 of TRACK 02 (line 5) lies before INDEX 01 of TRACK 01 (line 3)"},
        {"a second INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:01\n",
         "line 4: INDEX 01 after INDEX 01"},
        {"INDEX 00 after INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:01\nINDEX 00 00:00:00\n",
         "line 4: INDEX 00 after INDEX 01"},
        {"PREGAP after INDEX", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
         "line 4: PREGAP after INDEX"},
        {"POSTGAP before INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nPOSTGAP 00:02:00\n",
         "line 3: POSTGAP before INDEX 01"},
        // the file holds 20 sectors
        {"a track past the end", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:20\n",
         "line 3: INDEX 01 00:00:20 lies past the end of 'disc.bin' (00:00:20)"},
        {"missing data file", "FILE \"other.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: no such file"},
        {"missing second file", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.wav\" WAVE\n"
                                "TRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "line 4: no such file '"},
        // The name cut at the NUL would be disc.bin, which is there.
        {"a NUL in a name", "FILE \"disc.bin\0.txt\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"sv,
         "line 1: the FILE name 'disc.bin\\x00.txt' holds a NUL byte"},
        {"a folder", "FILE \"folder\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "/folder' is a folder, not a regular file"},
        {"a device", "FILE \"zero.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "/zero.bin' is a device, not a regular file"},
        {"a FIFO", "FILE \"fifo.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "/fifo.bin' is a FIFO, not a regular file"},
        {"a FIFO as a WAVE file", "FILE \"fifo.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "/fifo.wav' is a FIFO, not a regular file"},
        {"a link in a loop", "FILE \"loop.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: cannot read '"},
        {"an escape in a line", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\x1b[2J\n", "line 2: track mode 'AUDIO\\x1b[2J'"},
    };
    // clang-format on
    std::filesystem::create_directory(dir_.path() + "/folder");
    // The device is reached through a link, so the reader has to judge what the name leads to and
    // not the link itself. A read of /dev/zero would never come to an end.
    std::filesystem::create_symlink("/dev/zero", dir_.path() + "/zero.bin");
    // The target is relative and is the link's own name, so following it never arrives at a file.
    // The error must be that it cannot be read, not that there is no such file.
    std::filesystem::create_symlink("loop.bin", dir_.path() + "/loop.bin");
    // Has to outlive the loop, as it is asked afterwards whether a FIFO was opened. Opening a FIFO
    // to read normally blocks until something opens it to write, so a reader that opened first and
    // looked at the file type later could hang here.
    fifo_release fifos({dir_.path() + "/fifo.bin", dir_.path() + "/fifo.wav"});
    for (const sheet_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The string is built from the view with its full length, so the NUL byte in the sheet
        // reaches the file.
        EXPECT_FALSE(open(std::string(c.sheet), &error));
        // The opening words are common to all refusals and the reason is the case's own, so the
        // two are looked for apart; the path between them changes with the test's folder.
        EXPECT_NE(error.find("cannot open disc image or device '"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(fifos.released()) << "a FIFO was opened";
    std::string error;
    // Here the sheet itself is absent, not a file that it names, so the path goes straight to
    // open_bin_cue and nothing is written.
    EXPECT_FALSE(open_bin_cue(dir_.path() + "/none.cue", &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST_F(BinCueDrive, FindsItsDataBesideTheSheet)
{
    // A second folder without a disc.bin of its own, so a relative name can only be found there if
    // the reader looks in the wrong place, such as the folder of another sheet.
    image_dir elsewhere("elsewhere");
    std::string sheet =
        "FILE \"" + dir_.path() + "/disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // The absolute path must be used as it stands and not be joined to the sheet's folder. The
    // null error pointer also shows that a caller may leave it out.
    EXPECT_TRUE(open_bin_cue(elsewhere.write("absolute.cue", sheet), nullptr));
    std::string relative = "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_FALSE(open_bin_cue(elsewhere.write("relative.cue", relative), nullptr));
    // The same text as in the refused sheet, now beside the data: only the folder differs, so the
    // refusal before it came from the place and not from the sheet.
    EXPECT_TRUE(open_bin_cue(dir_.write("relative.cue", relative), nullptr));
}

// The data file may end mid-sector: the lead-out is the last whole sector.
TEST_F(BinCueDrive, APartialLastSectorIsOffTheDisc)
{
    std::vector<uint8_t> image = make_pattern_disc({3})->image();
    // The 1000 bytes are less than one sector of 2352, so the file still has three whole sectors,
    // numbered 0 to 2.
    image.resize(image.size() + 1000);
    dir_.write("part.bin", image);
    std::shared_ptr<cd_drive> drive =
        open("FILE part.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", nullptr);
    ASSERT_TRUE(drive);
    CDROM_TOC toc;
    ASSERT_TRUE(drive->read_toc(&toc));
    // With one track, entry 1 is the lead-out. Rounding the part sector up would give 4 here.
    EXPECT_EQ(toc_entry_lba(toc.TrackData[1]), 3u);
    // Sector 3 is where the 1000 spare bytes lie; the read must give nothing rather than a sector
    // filled up from a short read.
    EXPECT_TRUE(read_one_sector(*drive, 3).empty());
}

// Sheets as Windows users write them, and libcdio's own test sheets (cdda.cue names
// CDDA.BIN for cdda.bin; p1.cue names BOING.BIN, which is absent, beside p1.bin).
TEST_F(BinCueDrive, FindsFilesAsWindowsSheetsNameThem)
{
    // This folder lies inside the test's folder: sheets there reach it as "Disc 1\disc.bin", and
    // the case with up.cue writes its sheet into it.
    image_dir sub("Disc 1");
    // The files have different lengths, from 20 sectors for the fixture's disc.bin to 27 for
    // BOTH.BIN, so the lead-out alone tells which file was opened. A new file needs a length not
    // used yet.
    sub.write("disc.bin", make_pattern_disc({25})->image());
    dir_.write("plain.bin", make_pattern_disc({21})->image());
    dir_.write("cdda.bin", make_pattern_disc({22})->image());
    dir_.write("p1.bin", make_pattern_disc({23})->image());
    dir_.write("My Album.bin", make_pattern_disc({24})->image());
    // Two names that differ in case only need a file system that tells them apart. On one that
    // does not, the second write would land in the first file, and "both.bin" would no longer be
    // ambiguous.
    dir_.write("Both.bin", make_pattern_disc({26})->image());
    dir_.write("BOTH.BIN", make_pattern_disc({27})->image());
    // Completes a FILE line after its name and adds one track, ending in a line break so that a
    // second FILE line can follow.
    const std::string track = " BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    struct name_case {
        const char *name;
        // The sheet's name matters: p1.cue may fall back on p1.bin when its only FILE is absent,
        // but not when it names two files, as it would be unclear which one p1.bin stands for.
        const char *sheet_name;
        std::string sheet;
        uint32_t leadout;  // the disc's sectors; 0: refused
        const char *note;  // "" for none
    };
    // clang-format off
    const name_case cases[] = {
        {"a folder with a backslash", "sheet.cue", "FILE \"Disc 1\\disc.bin\"" + track, 25, ""},
        {"a Windows path, the file beside the sheet", "sheet.cue",
         "FILE \"C:\\Users\\me\\Music\\plain.bin\"" + track, 21,
         "FILE 'C:\\Users\\me\\Music\\plain.bin' read as '"},
        {"the same path twice, noted once", "sheet.cue",
         "FILE \"C:\\Users\\me\\Music\\plain.bin\"" + track +
             "FILE \"C:\\Users\\me\\Music\\plain.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         42, "line 1: FILE 'C:\\Users\\me\\Music\\plain.bin' read as '"},
        {"another case", "sheet.cue", "FILE \"DISC.BIN\"" + track, 20, ""},
        {"a name up a folder, as peers allow", "Disc 1/up.cue", "FILE \"..\\plain.bin\"" + track, 21, ""},
        {"another case in a folder too", "sheet.cue", "FILE \"disc 1\\DISC.bin\"" + track, 25, ""},
        {"libcdio's cdda.cue", "cdda.cue", "FILE \"CDDA.BIN\"" + track, 22, ""},
        {"libcdio's p1.cue", "p1.cue", "FILE \"BOING.BIN\"" + track, 23,
         "line 1: FILE 'BOING.BIN' is not there; read '"},
        {"an unquoted name with blanks", "sheet.cue", "FILE My Album.bin" + track, 24, ""},
        {"the name as written first", "sheet.cue", "FILE \"BOTH.BIN\"" + track, 27, ""},
        {"two names that differ in case only", "sheet.cue", "FILE \"both.bin\"" + track, 0, ""},
        {"the sheet's .bin only for its only file", "p1.cue",
         "FILE \"BOING.BIN\"" + track + "FILE \"disc.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", 0, ""},
    };
    // clang-format on
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<std::string> notes;
        // The path is kept because a note has to begin with it.
        std::string sheet = dir_.write(c.sheet_name, c.sheet);
        std::shared_ptr<cd_drive> drive = open_bin_cue(sheet, &error, &notes);
        CDROM_TOC toc;
        // Zero marks a refusal, so these cases leave the loop body before the drive, which is
        // null, is used.
        if (!c.leadout) {
            EXPECT_FALSE(drive);
            EXPECT_NE(error.find("no such file"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(drive) << error;
        ASSERT_TRUE(drive->read_toc(&toc));
        // The lead-out's index from the track numbers: 1 for one track, 2 for two. For the path
        // named twice, it is at 21 + 21 = 42.
        EXPECT_EQ(toc_entry_lba(toc.TrackData[toc.LastTrack - toc.FirstTrack + 1]), c.leadout);
        if (*c.note) {
            // Exactly one note, even where the sheet gives the same path twice. It is an ASSERT
            // because the lines after it read notes[0].
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].find("'" + sheet + "' "), 0u) << notes[0];
            EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
        } else {
            // The text after << is evaluated only if the check fails, so notes[0] is not touched
            // while the list is empty.
            EXPECT_TRUE(notes.empty()) << notes[0];
        }
    }
}

// A file that ends inside a sector is taken without its part sector, and said so.
TEST_F(BinCueDrive, APartSectorIsNoted)
{
    std::vector<uint8_t> image = make_pattern_disc({3})->image();
    image.resize(image.size() + 1000);
    dir_.write("part.bin", image);
    std::vector<std::string> notes;
    std::string error;
    EXPECT_TRUE(open_bin_cue(
        dir_.write("part.cue", "FILE part.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"), &error,
        &notes))
        << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("line 1: '" + dir_.path() +
                            "/part.bin' ends 1000 bytes into a sector of 2352 bytes; that part "
                            "sector is not on the disc"),
              std::string::npos)
        << notes[0];
    // Emptied so that the count after the next sheet is about that sheet alone. disc.bin has whole
    // sectors only, so it gives no note, and the list is still empty for the sheet that names
    // part.bin twice.
    notes.clear();
    EXPECT_TRUE(open_bin_cue(
        dir_.write("whole.cue", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"),
        &error, &notes));
    EXPECT_TRUE(notes.empty());
    // Once a file, however often the sheet names it.
    EXPECT_TRUE(open_bin_cue(dir_.write("twice.cue", "FILE part.bin BINARY\nTRACK 01 AUDIO\n"
                                                     "INDEX 01 00:00:00\nFILE part.bin BINARY\n"
                                                     "TRACK 02 AUDIO\nINDEX 01 00:00:00\n"),
                             &error, &notes))
        << error;
    EXPECT_EQ(notes.size(), 1u);
}

// Line ends of every system, and ends converted twice: the same disc, the same lines.
TEST_F(BinCueDrive, ReadsEveryKindOfLineEnd)
{
    const char *lines[] = {"REM a remark",      "FILE \"disc.bin\" BINARY", "TRACK 01 AUDIO",   "",
                           "INDEX 01 00:00:00", "TRACK 02 AUDIO",           "INDEX 01 00:00:20"};
    for (const char *end : {"\n", "\r\n", "\r", "\r\r\n"}) {
        // Printed with escapes, as raw carriage returns would garble the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string sheet;
        for (const char *line : lines)
            sheet += std::string(line) + end;
        std::string error;
        // The sheet is made to fail first because the error is what shows the line number; a sheet
        // that is taken would not tell how its lines were counted.
        EXPECT_FALSE(open(sheet, &error));
        // The last line's INDEX lies at the end of the file: line 7 of every sheet.
        EXPECT_NE(error.find(": line 7: INDEX 01 00:00:20 lies past the end of 'disc.bin'"),
                  std::string::npos)
            << error;
        // Only the last INDEX has this time, so the first hit is the right one. Sector 10 lies
        // within the 20 of the file, and the same sheet, line ends unchanged, must now open.
        sheet.replace(sheet.find("00:00:20"), 8, "00:00:10");
        EXPECT_TRUE(open(sheet, &error)) << error;
    }
}

// What `cueprint` (cuetools) reads of a sheet: the disc's title and performer, then each
// track's title, performer and ISRC, a line each, as the sheet's bytes.
std::string cueprint(const std::string &sheet)
{
    int status;
    // The doubled backslashes leave \n for cueprint to turn into a line break, and the single
    // quotes keep the shell from taking | as a pipe.
    std::string out = cda_test::command_output("cueprint -d '%T|%P\\n' -t '%t|%p|%i\\n' " +
                                                   cda_test::quote(sheet) + " 2>/dev/null",
                                               &status);
    // A failed run becomes a text that equals none of the expected outputs, so a machine without
    // cueprint fails the comparison instead of passing it unseen.
    return status == 0 ? out : "cueprint failed";
}

// Whatever the sheet's encoding, the drive must give the same UTF-8 text. Where a case has a
// cueprint column, that program's reading of the same file is compared too, and it keeps the
// sheet's own bytes.
TEST_F(BinCueDrive, ReadsTheTextOfASheet)
{
    // The same album in each encoding a ripper writes: "Café “Live”", "Straße", "Über".
    const std::string body_utf8 =
        "REM GENRE \"Jazz Rock\"\nREM DATE 1999\nREM COMMENT \"ripped\"\n"
        "CATALOG 0123456789012\nPERFORMER \"Caf\xC3\xA9 \xE2\x80\x9CLive\xE2\x80\x9D\"\n"
        "TITLE \"Stra\xC3\x9F"
        "e\"\nSONGWRITER \"S\"\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    TITLE \"\xC3\x9C"
        "ber\"\n    PERFORMER \"P \"Q\" R\"\n"
        "    COMPOSER C\n    ARRANGER \"A\"\n    MESSAGE \"M\"\n    ISRC USABC9900001\n"
        "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE Two words\n    INDEX 01 00:00:10\n";
    // One byte a character here: \xE9 for é, and \x93 and \x94 for the curly quotes, which are
    // control codes in Latin-1. Literals are split before "e" and "ber" because a hex escape takes
    // in all hex digits after it, so "\xDF" and "e" in one literal would be read as \xDFE.
    const std::string body_1252 =
        "REM GENRE \"Jazz Rock\"\r\nREM DATE 1999\r\nREM COMMENT \"ripped\"\r\n"
        "CATALOG 0123456789012\r\nPERFORMER \"Caf\xE9 \x93Live\x94\"\r\n"
        "TITLE \"Stra\xDF"
        "e\"\r\nSONGWRITER \"S\"\r\nFILE \"disc.bin\" BINARY\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"\xDC"
        "ber\"\r\n    PERFORMER \"P \"Q\" R\"\r\n"
        "    COMPOSER C\r\n    ARRANGER \"A\"\r\n    MESSAGE \"M\"\r\n    ISRC USABC9900001\r\n"
        "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE Two words\r\n"
        "    INDEX 01 00:00:10\r\n";
    // Only track 1's title changes, as its Ü is the first \xC3\x9C in the sheet. The byte \xDC
    // followed by "b" is not valid UTF-8, so that value must be read as Windows-1252, while the
    // performer and the disc's title must not be converted a second time.
    std::string mixed = body_utf8;
    mixed.replace(mixed.find("\xC3\x9C"), 2, "\xDC");
    struct text_case {
        const char *name;
        std::string sheet;
        // Null where cueprint is not asked. The text stops before track 2's line, which is the
        // same for both cases that use it.
        const char *cueprint_reads;  // the sheet's own bytes
    };
    const text_case cases[] = {
        {"UTF-8", body_utf8,
         "Stra\xC3\x9F"
         "e|Caf\xC3\xA9 \xE2\x80\x9CLive\xE2\x80\x9D\n\xC3\x9C"
         "ber||USABC9900001\n"},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF" + body_utf8, nullptr},
        // One line saved in Latin-1: each value is decided alone, the others stay UTF-8.
        {"UTF-8 with one Windows-1252 line", mixed, nullptr},
        {"Windows-1252, CR LF", body_1252,
         "Stra\xDF"
         "e|Caf\xE9 \x93Live\x94\n\xDC"
         "ber||USABC9900001\n"},
    };
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::string path = dir_.write("sheet.cue", c.sheet);
        std::shared_ptr<cd_drive> drive = open_bin_cue(path, &error);
        ASSERT_TRUE(drive) << error;
        // Kept in a variable because `one` below refers into it; a reference into a temporary
        // would dangle.
        disc_text text = drive->text();
        EXPECT_EQ(text.disc.title, "Stra\xC3\x9F"
                                   "e");
        EXPECT_EQ(text.disc.performer, "Caf\xC3\xA9 \xE2\x80\x9CLive\xE2\x80\x9D");
        EXPECT_EQ(text.disc.songwriter, "S");
        EXPECT_EQ(text.genre, "Jazz Rock");
        EXPECT_EQ(text.date, "1999");
        EXPECT_EQ(text.comment, "ripped");
        EXPECT_EQ(text.catalog, "0123456789012");
        ASSERT_TRUE(text.track(1));
        const track_text &one = *text.track(1);
        EXPECT_EQ(one.title, "\xC3\x9C"
                             "ber");
        // Only the outer pair of quotes is taken off, so a value reaches to the last quote of its
        // line and not to the next one.
        EXPECT_EQ(one.performer, "P \"Q\" R");
        EXPECT_EQ(one.composer, "C");
        EXPECT_EQ(one.arranger, "A");
        EXPECT_EQ(one.message, "M");
        EXPECT_EQ(one.isrc, "USABC9900001");
        ASSERT_TRUE(text.track(2));
        EXPECT_EQ(text.track(2)->title, "Two words");
        // Track 2 has no ISRC line and must not take over the one of track 1.
        EXPECT_TRUE(text.track(2)->isrc.empty());
        // cueprint drops a value with quotes inside and ends an unquoted one at a blank;
        // rippers write both, and both are read whole here.
        if (c.cueprint_reads) {
            // cueprint ends track 2's unquoted title at the blank, hence "Two", where the drive
            // gives "Two words".
            EXPECT_EQ(cueprint(path), std::string(c.cueprint_reads) + "Two||\n");
        }
    }
}

// A code that is malformed or in the wrong place costs only that code: the sheet still opens, and
// a note says what was left out. Three lines offend here: a catalog number of 5 digits, an ISRC
// with hyphens, and a CATALOG after the TRACK.
TEST_F(BinCueDrive, LeavesOutCodesOfAnotherForm)
{
    std::vector<std::string> notes;
    std::string error;
    std::shared_ptr<cd_drive> drive = open_bin_cue(
        dir_.write("sheet.cue", "CATALOG 12345\nFILE disc.bin BINARY\nTRACK 01 AUDIO\n"
                                "ISRC US-ABC-99-00001\nINDEX 01 00:00:00\nCATALOG 0123456789012\n"),
        &error, &notes);
    ASSERT_TRUE(drive) << error;
    // The second CATALOG does have 13 digits, so it is its place in the sheet that keeps it out,
    // and it must not fill in for the first.
    EXPECT_TRUE(drive->text().catalog.empty());
    // The ISRC was the only text of track 1, so without it there is no entry for the track at all,
    // rather than an empty one.
    EXPECT_TRUE(drive->text().tracks.empty());
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("line 1: 'CATALOG 12345' left out (a catalog number is 13 digits)"),
              std::string::npos)
        << notes[0];
    // The notes follow the order of the lines, so the last one is about the CATALOG at the end of
    // the sheet.
    EXPECT_NE(notes[2].find("CATALOG comes before the first TRACK"), std::string::npos);
    // A sheet without text has none.
    drive = open("FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", &error);
    ASSERT_TRUE(drive) << error;
    EXPECT_TRUE(drive->text().empty());
}

}  // namespace
}  // namespace cda_platform
