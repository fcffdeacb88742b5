// The tables of contents of the cdrdao tables the reader takes, with the bytes where a
// statement places them, and the tables it turns down, each with its reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "cdrdao_drive.h"
#include "disc_files.h"
#include "memory_drive.h"

namespace cda_platform {
namespace {

using cda_test::fifo_release;
using cda_test::image_dir;
using cda_test::read_one_sector;

// 20 sectors are 47,040 bytes or 11,760 samples (588 to a sector). The lead-outs, offsets and
// limits written into the tables below follow from this number, so a change here means working
// them out again.
constexpr uint32_t DISC_SECTORS = 20;
// 20,480 bytes in all. The refused offset 20481 further down is one byte past this.
constexpr uint32_t DATA_SECTORS = 10;  // of data.iso, 2,048 bytes each
// Both markers are negative, so they cannot be taken for a sector number of disc.bin, which runs
// from 0 to 19.
constexpr int SILENT = -1;
constexpr int UNREADABLE = -2;

// Each test gets a fresh folder with the same audio in two forms, raw and WAVE, and a file of
// cooked data. A test writes its table beside them, so the tables can name the files without a
// folder.
class CdrdaoDrive : public ::testing::Test {
protected:
    // disc.bin: 20 sectors of little-endian samples, so the tables say SWAP.
    void SetUp() override
    {
        // The copy kept in image_ is what sectors read back through a drive are compared with.
        image_ = make_pattern_disc({DISC_SECTORS})->image();
        dir_.write("disc.bin", image_);
        dir_.write("data.iso", std::vector<uint8_t>(DATA_SECTORS * 2048, 0x5A));
        dir_.write("disc.wav", cda_test::wave_file(image_));
    }

    // Writes the table as disc.toc beside the data files and opens it. The name is the same for
    // each table, and the notes test relies on it when it looks for the path. The result is null
    // when the table is refused, with the reason in `error`.
    std::shared_ptr<cd_drive> open(const std::string &table, std::string *error,
                                   std::vector<std::string> *notes = nullptr)
    {
        return open_cdrdao_toc(dir_.write("disc.toc", table), error, notes);
    }

    // Sector `sector` of disc.bin.
    std::vector<uint8_t> image_sector(uint32_t sector) const
    {
        // `sector` must be below DISC_SECTORS, for nothing here checks it and the iterators would
        // run past the image.
        auto begin = image_.begin() + static_cast<long>(sector) * SECTOR_BYTES;
        return {begin, begin + SECTOR_BYTES};
    }

    // SetUp fills the folder before a test body runs, and it lasts as long as the fixture.
    image_dir dir_;
    std::vector<uint8_t> image_;
};

// Each table is opened, its contents compared entry by entry, then single sectors are read to see
// which bytes landed there. In the first case track 1 is 2 silent sectors and 5 of the file, so
// track 2 starts at 7. Its one silent sector and the 15 left from 00:00:05 on put the lead-out at
// 23, and disc sector 8 holds image sector 5.
TEST_F(CdrdaoDrive, PlacesWhatEachStatementNames)
{
    // A sector of the disc and what it holds: a sector of disc.bin, SILENT or UNREADABLE.
    struct placed {
        uint32_t lba;
        // Signed, since it holds either a sector of disc.bin or one of the negative markers.
        int image_sector;
    };
    // The START case shows the rounding: 1,000 samples end inside sector 1, so the track starts at
    // sector 2, which is sample 1,176. That lies 176 samples into the second piece, at 2764 + 176
    // = 2940 in the file, the first sample of image sector 5. The two pieces hold 1000 + 8996 =
    // 9996 samples, exactly 17 sectors.
    struct table_case {
        const char *name;
        std::string table;
        // A start in samples divides by 588: a piece of 2,940 samples is 5 sectors. Cooked data
        // counts 2,048 bytes to a sector, so 8,192 bytes take 4, and audio of 20 sectors after
        // them ends at 24.
        std::vector<uint32_t> starts;  // the lead-out last
        // One value for each track and none for the lead-out. Bits add up: copying allowed (2) and
        // four channels (8) give 0xA, and a data track has 4.
        std::vector<uint8_t> control;  // the data bit and the flags
        // Only sectors that tell something are listed, mostly those on either side of a join. In
        // the cooked case sector 11 comes from ZERO, yet it is unreadable like the rest of its
        // data track.
        std::vector<placed> sectors;
    };
    // clang-format off
    const table_case cases[] = {
        {"SILENCE and ZERO before the data", "CD_DA\nTRACK AUDIO\nSILENCE 00:00:02\nFILE \"disc.bin\" SWAP 0 00:00:05\n"
                                             "TRACK AUDIO\nZERO 00:00:01\nFILE \"disc.bin\" SWAP 00:00:05\n",
         {0, 7, 23}, {0, 0}, {{0, SILENT}, {1, SILENT}, {2, 0}, {6, 4}, {7, SILENT}, {8, 5}, {22, 19}}},
        {"SILENCE with a mode and a sub-channel, its length in samples",
         "TRACK AUDIO\nSILENCE AUDIO RW 1176\nFILE \"disc.bin\" SWAP 0\n",
         {0, 22}, {0}, {{1, SILENT}, {2, 0}}},
        {"#offset: the file from that byte on", "TRACK AUDIO\nFILE \"disc.bin\" SWAP #2352 0\n",
         {0, 19}, {0}, {{0, 1}, {18, 19}}},
        {"a start and a length in samples", "TRACK AUDIO\nAUDIOFILE \"disc.bin\" SWAP 1176 2940\n",
         {0, 5}, {0}, {{0, 2}, {4, 6}}},
        {"ISRC, CATALOG and CD-TEXT take no sector; the flags are the table's control bits",
         "CD_DA\nCATALOG \"0000000000000\"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } }\nTRACK AUDIO\nNO COPY\n"
         "PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"DEXXX0000001\"\nCD_TEXT { LANGUAGE 0 { TITLE \"x\" } }\n"
         "FILE \"disc.bin\" SWAP 0\n",
         {0, 20}, {0x1}, {{0, 0}}},
        {"every flag, and NO taking one back", "TRACK AUDIO\nCOPY\nFOUR_CHANNEL_AUDIO\nFILE \"disc.bin\" SWAP 0 00:00:05\n"
                                              "TRACK AUDIO\nPRE_EMPHASIS\nCOPY\nNO PRE_EMPHASIS\nFILE \"disc.bin\" SWAP 00:00:05\n",
         {0, 5, 20}, {0xA, 0x2}, {{0, 0}}},
        {"INDEX is checked, not served", "TRACK AUDIO\nFILE \"disc.bin\" SWAP 0\nINDEX 00:00:05\nINDEX 00:00:10\n",
         {0, 20}, {0}, {{5, 5}}},
        {"START alone: the track starts where it stands, on a whole sector",
         "TRACK AUDIO\nFILE \"disc.bin\" SWAP 0 1000\nSTART\nFILE \"disc.bin\" SWAP 2764\n",
         {2, 17}, {0}, {{2, 5}, {16, 19}}},
        {"PREGAP: silence before the start", "TRACK AUDIO\nFILE \"disc.bin\" SWAP 0 00:00:01\n"
                                             "TRACK AUDIO\nPREGAP 00:00:02\nFILE \"disc.bin\" SWAP 00:00:01\n",
         {0, 3, 22}, {0, 0}, {{0, 0}, {1, SILENT}, {2, SILENT}, {3, 1}}},
        {"cooked data: its sectors take their place, unread", "CD_ROM\nTRACK MODE1\nDATAFILE \"data.iso\"\n"
                                                              "ZERO 00:00:02\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 0\n",
         {0, 12, 32}, {4, 0}, {{0, UNREADABLE}, {11, UNREADABLE}, {12, 0}}},
        {"cooked data from an offset, its length in bytes", "CD_ROM\nTRACK MODE1\nDATAFILE \"data.iso\" #4096 8192\n"
                                                            "TRACK AUDIO\nFILE \"disc.bin\" SWAP 0\n",
         {0, 4, 24}, {4, 0}, {{3, UNREADABLE}, {4, 0}}},
        {"raw data: bytes as they are", "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"disc.bin\"\n", {0, 20}, {4}, {{0, 0}}},
        {"a WAVE file, by its name", "TRACK AUDIO\nFILE \"disc.wav\" 00:00:02\n", {0, 18}, {0}, {{0, 2}}},
        {"an octal escape in a name", "TRACK AUDIO\nFILE \"di\\163c.bin\" SWAP 0\n", {0, 20}, {0}, {{0, 0}}},
        {"lower-case keywords", "cd_da\ntrack audio\nfile \"disc.bin\" swap 0\n", {0, 20}, {0}, {{0, 0}}},
    };
    // clang-format on
    for (const table_case &c : cases) {
        // Names the case in a failure message, as the checks are shared by the whole list.
        SCOPED_TRACE(c.name);
        std::string error;
        std::shared_ptr<cd_drive> drive = open(c.table, &error);
        // The drive is dereferenced below, so a refused table has to end the test here, with the
        // reader's reason printed.
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        // The entries are the tracks and one more for the lead-out: tracks 1 to 2 give 2 - 1 + 2 =
        // 3 entries. Asserted, because the loop below indexes the entries by the expected list.
        ASSERT_EQ(toc.LastTrack - toc.FirstTrack + 2, static_cast<int>(c.starts.size()));
        for (size_t i = 0; i < c.starts.size(); i++) {
            // Adds the entry's index to the trace, counted from 0, so index 1 is the second track
            // or the lead-out of a one-track disc.
            SCOPED_TRACE(i);
            EXPECT_EQ(toc_entry_lba(toc.TrackData[i]), c.starts[i]);
            // The list of control bits is one shorter than that of the starts, so the lead-out's
            // bits go unchecked.
            if (i < c.control.size()) {
                EXPECT_EQ(toc.TrackData[i].Control, c.control[i]);
            }
        }
        for (const placed &p : c.sectors) {
            SCOPED_TRACE(p.lba);
            // An empty result means that the read failed. Silence is something else: a whole
            // sector of zeros that was read with success.
            std::vector<uint8_t> sector = read_one_sector(*drive, p.lba);
            // The markers have to be sorted out before the last branch, where the number is cast
            // to unsigned and used as an index into the image.
            if (p.image_sector == UNREADABLE)
                EXPECT_TRUE(sector.empty());
            else if (p.image_sector == SILENT)
                EXPECT_EQ(sector, std::vector<uint8_t>(SECTOR_BYTES, 0));
            else
                EXPECT_EQ(sector, image_sector(static_cast<uint32_t>(p.image_sector)));
        }
    }
}

// Each table must be refused with a message that names the source and gives the reason, in most
// cases with the line of the table. The limits are tried just past their edge: START 00:00:20 on
// 20 sectors of data, offset 20481 in 20,480 bytes, track 100.
TEST_F(CdrdaoDrive, TurnsDownWhatItCannotServe)
{
    std::string hundred_tracks;
    for (int i = 0; i < 100; i++)
        hundred_tracks += "TRACK AUDIO\nSILENCE 00:00:01\n";
    struct table_case {
        const char *name;
        // A std::string and not a plain pointer, so that one table can hold a NUL byte in the
        // middle. Its message shows that byte as \x00.
        std::string table;
        // A part of the message, searched for anywhere in it. One that begins with "': " also pins
        // that the reason follows the source's name directly, without a line number. In the piece
        // that is too long, 21 sectors make 12,348 samples against the 11,760 there are. The a.wav
        // of the SWAP case is not among the files SetUp writes, so that refusal goes by the name
        // alone.
        const char *reason;
    };
    // clang-format off
    const table_case cases[] = {
        {"no TRACK", "CD_DA\n// a comment\n", "': no TRACK"},
        {"an unknown statement", "CD_DA\nTITLE \"x\"\n", "line 2: 'TITLE' (not a statement of a cdrdao table)"},
        {"an unknown statement in a track", "TRACK AUDIO\nFILE \"disc.bin\" 0\nTITLE \"x\"\n",
         "line 3: 'TITLE' (not a statement of a track)"},
        {"CD_TEXT without its block", "CD_TEXT\nTRACK AUDIO\n", "line 1: CD_TEXT without its { }"},
        {"an escape of two digits", "CD_TEXT { LANGUAGE 0 { TITLE \"a\\12x\" } }\nTRACK AUDIO\n",
         "line 1: the escape '\\12' (an escape is \\ and three octal digits up to \\377)"},
        {"an escape past a byte", "TRACK AUDIO\nFILE \"\\400.bin\" 0\n", "line 2: the escape '\\400'"},
        {"an escape of no octal digit", "CD_TEXT { LANGUAGE 0 { TITLE \"\\8\" } }\n", "line 1: the escape '\\8'"},
        {"a string without its closing quote", "CD_TEXT { LANGUAGE 0 { TITLE \"a\\\" } }\n",
         "line 1: a string without its closing \""},
        {"an empty language map", "CD_TEXT { LANGUAGE_MAP { } }\n", "line 1: LANGUAGE_MAP needs entries \"n : code\""},
        {"a language map of no colon", "CD_TEXT {\nLANGUAGE_MAP { 0 9 }\n}\n", "line 2: LANGUAGE_MAP needs entries"},
        {"a language past 7 in the map", "CD_TEXT { LANGUAGE_MAP { 8 : 9 } }\n",
         "line 1: LANGUAGE_MAP: '8' (a language is a number from 0 to 7, then :)"},
        {"a language code past 255", "CD_TEXT { LANGUAGE_MAP { 0:300 } }\n",
         "line 1: LANGUAGE_MAP: '300' (a language code is a number from 0 to 255, or EN)"},
        {"a language name cdrdao has not", "CD_TEXT { LANGUAGE_MAP { 0 : DE } }\n", "line 1: LANGUAGE_MAP: 'DE'"},
        {"a language map unclosed", "CD_TEXT { LANGUAGE_MAP { 0 : EN\n", "line 1: LANGUAGE_MAP without its closing }"},
        {"a language past 7", "CD_TEXT {\nLANGUAGE 8 { TITLE \"x\" } }\n", "line 2: LANGUAGE needs a number from 0 to 7"},
        {"a track's CD_TEXT unclosed", "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 {\n", "line 2: CD_TEXT without its { }"},
        {"a mode cdrdao has not", "CD_DA\nTRACK MODE3\nDATAFILE \"disc.bin\"\n",
         "line 2: TRACK 'MODE3' (AUDIO, MODE1_RAW, MODE2_RAW and the data modes"},
        {"sub-channel data RW", "TRACK AUDIO RW\nFILE \"disc.bin\" 0\n", "line 1: sub-channel data RW (not read)"},
        {"sub-channel data RW_RAW", "TRACK MODE1_RAW RW_RAW\n", "line 1: sub-channel data RW_RAW (not read)"},
        {"NO before anything but a flag", "TRACK AUDIO\nNO ISRC \"DEXXX0000001\"\nFILE \"disc.bin\" 0\n",
         "NO goes before COPY or PRE_EMPHASIS"},
        {"a FIFO statement", "TRACK AUDIO\nFIFO \"/tmp/audio\" 1000\n", "line 2: FIFO (only files are read)"},
        {"more than 99 tracks", hundred_tracks, "line 199: more than 99 tracks"},
        {"a track of no data", "TRACK AUDIO\nTRACK AUDIO\nFILE \"disc.bin\" 0\n", "TRACK 1 (line 1) has no data"},
        {"START after START", "TRACK AUDIO\nFILE \"disc.bin\" 0\nSTART 00:00:01\nSTART 00:00:02\n",
         "line 4: START after START or PREGAP"},
        {"START after PREGAP", "TRACK AUDIO\nPREGAP 00:00:01\nFILE \"disc.bin\" 0\nSTART\n",
         "line 4: START after START or PREGAP"},
        {"START past the track's data", "TRACK AUDIO\nFILE \"disc.bin\" 0\nSTART 00:00:20\n",
         "TRACK 1 (line 1): START lies at or past the end of its data"},
        {"a frame out of range", "TRACK AUDIO\nFILE \"disc.bin\" 0\nSTART 00:00:75\n",
         "line 3: START needs mm:ss:ff: '00:00:75': the frame 75 is out of range (0-74)"},
        {"PREGAP after the data", "TRACK AUDIO\nFILE \"disc.bin\" 0\nPREGAP 00:00:01\n",
         "line 3: PREGAP after the track's data or START"},
        {"PREGAP of no length", "TRACK AUDIO\nPREGAP\n", "line 2: PREGAP needs mm:ss:ff"},
        {"SILENCE of no length", "TRACK AUDIO\nSILENCE AUDIO\n", "line 2: SILENCE or ZERO needs a length"},
        {"ZERO with seconds out of range", "TRACK AUDIO\nZERO 00:60:00\n",
         "line 2: SILENCE or ZERO needs a length: '00:60:00': the seconds 60 are out of range (0-59)"},
        {"INDEX of no time", "TRACK AUDIO\nFILE \"disc.bin\" 0\nINDEX x\n", "line 3: INDEX needs mm:ss:ff"},
        {"an unquoted name", "TRACK AUDIO\nFILE disc.bin 0\n", "line 2: FILE needs a file name in quotes"},
        {"a NUL in a name", std::string("TRACK AUDIO\nFILE \"disc.bin") + '\0' + ".x\" 0\n",
         "line 2: the file name 'disc.bin\\x00.x' holds a NUL byte"},
        {"#offset of no number", "TRACK AUDIO\nFILE \"disc.bin\" #x 0\n", "line 2: #offset needs a number of bytes"},
        {"#offset past the end of the file", "TRACK AUDIO\nFILE \"disc.bin\" SWAP #47044 0\n",
         "line 2: 'disc.bin' holds fewer bytes than the offset 47044"},
        {"#offset past the end of cooked data", "TRACK MODE1\nDATAFILE \"data.iso\" #20481\n",
         "line 2: 'data.iso' holds 20480 bytes, fewer than the offset 20481"},
        {"FILE of no start", "TRACK AUDIO\nFILE \"disc.bin\"\n", "line 2: FILE needs a start (mm:ss:ff or samples)"},
        {"a length out of range", "TRACK AUDIO\nFILE \"disc.bin\" 0 00:00:99\n",
         "line 2: FILE: a length is mm:ss:ff or samples: '00:00:99': the frame 99 is out of range (0-74)"},
        {"a piece past the end of its file", "TRACK AUDIO\nFILE \"disc.bin\" 0 00:00:21\n",
         "line 2: 'disc.bin' holds 11760 samples, fewer than 12348 (start and length)"},
        {"SWAP on a WAVE file", "TRACK AUDIO\nFILE \"a.wav\" SWAP 0\n", "line 2: SWAP or #offset on a WAVE file"},
        {"a missing file", "TRACK AUDIO\nFILE \"none.bin\" 0\n", "line 2: no such file '"},
        {"a missing data file", "TRACK MODE1\nDATAFILE \"none.iso\"\n", "line 2: no such file '"},
        {"a folder as a FILE", "TRACK AUDIO\nFILE \".\" 0\n", "/.' is a folder, not a regular file"},
        {"a FIFO as a FILE", "TRACK AUDIO\nFILE \"fifo.bin\" 0\n", "/fifo.bin' is a FIFO, not a regular file"},
    };
    // clang-format on
    fifo_release fifos({dir_.path() + "/fifo.bin"});
    // Stands after `fifos`, which has to exist by the time the case naming fifo.bin runs. Opening
    // a FIFO to read waits for a writer, so a reader that did not look at the file's type first
    // could hang here.
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(open(c.table, &error));
        // Position 0: the message has to begin with these words, while the reason may stand
        // anywhere after them.
        EXPECT_EQ(error.find("cannot open disc image or device '"), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Checked once the whole list has run, since the right message alone would not show that the
    // FIFO was left unopened.
    EXPECT_FALSE(fifos.released()) << "a FIFO was opened";
    std::string error;
    // Called directly and not through open(), which would write the table first. Here the table
    // itself is what is missing.
    EXPECT_FALSE(open_cdrdao_toc(dir_.path() + "/none.toc", &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

// What the reader found worth telling, though the table opened.
TEST_F(CdrdaoDrive, NotesWhatItReadInPlaceOfWhatWasNamed)
{
    // The image and 1,000 zero bytes more: 48,040 bytes, that is 20 whole sectors and 1,000 bytes
    // of another, the number the note has to give.
    std::vector<uint8_t> part = image_;
    part.resize(part.size() + 1000);
    dir_.write("part.bin", part);
    struct note_case {
        const char *name;
        const char *table;
        const char *note;  // "" for none
    };
    // No folder "gone" is made, so the first table opens only if the reader finds the data by
    // another path, and the note has to say which file it read. The last case guards against notes
    // on a plain table.
    const note_case cases[] = {
        {"a name in a folder that is not there", "TRACK AUDIO\nFILE \"gone/disc.bin\" SWAP 0\n",
         "line 2: FILE 'gone/disc.bin' read as '"},
        {"raw data that ends inside a sector", "TRACK MODE1_RAW\nDATAFILE \"part.bin\"\n",
         "/part.bin' ends 1000 bytes into a sector; the rest of it is silence"},
        {"nothing to tell", "TRACK AUDIO\nFILE \"disc.bin\" SWAP 0\n", ""},
    };
    for (const note_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<std::string> notes;
        // Success and a note go together here: a note does not turn the table down, and the drive
        // itself is not kept.
        EXPECT_TRUE(open(c.table, &error, &notes)) << error;
        if (!*c.note) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        // Exactly one note, asserted before the first is indexed.
        ASSERT_EQ(notes.size(), 1u);
        // A note begins with the quoted path of the table, then comes what was found.
        EXPECT_EQ(notes[0].find("'" + dir_.path() + "/disc.toc' "), 0u) << notes[0];
        EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    }
}

// CD_TEXT blocks as cdrdao writes them: language 0 read, another language and binary
// items skipped; a table in Windows-1252 read as cue sheets are.
TEST_F(CdrdaoDrive, ReadsTheTextOfATable)
{
    // The literals are broken after \x9F and \x9C because a hex escape takes in as many hex digits
    // as follow, and the "e" and "b" of the words are such digits. The ISRC of track 2 holds an
    // escape character, and the one in its CD_TEXT block is no code either.
    const std::string table =
        "CD_DA\nCATALOG \"0123456789012\"\n"
        "CD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n    1 : 9\n  }\n"
        "  LANGUAGE 0 {\n    TITLE \"Stra\xC3\x9F"
        "e\"\n    PERFORMER \"Caf\xC3\xA9\"\n"
        "    TOC_INFO1 { 0, 1, 2, 0 }\n    GENRE \"Jazz\"\n  }\n"
        "  LANGUAGE 1 {\n    TITLE \"Other\"\n  }\n}\n"
        "TRACK AUDIO\nISRC \"USABC9900001\"\nCD_TEXT {\n  LANGUAGE 0 {\n"
        "    TITLE \"\xC3\x9C"
        "ber\"\n    COMPOSER \"C\"\n  }\n}\nFILE \"disc.bin\" 0 00:00:10\n"
        "TRACK AUDIO\nISRC \"US\x1B[2J0001\"\nCD_TEXT {\n  LANGUAGE 0 {\n    ISRC \"bad\"\n  }\n}\n"
        "FILE \"disc.bin\" 00:00:10\n";
    // The same table with each two-byte UTF-8 letter replaced by its single byte in Windows-1252.
    // Each letter occurs once in the table, so replacing the first match is enough. A letter taken
    // out of the table would make replace() throw, as find() would then return npos.
    std::string latin = table;
    for (auto [utf8, code] :
         {std::pair{"\xC3\x9F", "\xDF"}, {"\xC3\xA9", "\xE9"}, {"\xC3\x9C", "\xDC"}})
        latin.replace(latin.find(utf8), 2, code);
    // One string in Latin-1 in a UTF-8 table: the other strings stay UTF-8.
    std::string mixed = table;
    // Only the title of track 1 changes, so the disc's title and performer show whether one odd
    // string alters how the others are read.
    mixed.replace(mixed.find("\xC3\x9C"), 2, "\xDC");
    // The three tables share one set of expectations: whatever the bytes in the file, the text
    // comes out as UTF-8.
    for (const std::string &t : {table, latin, mixed}) {
        std::string error;
        std::shared_ptr<cd_drive> drive = open(t, &error);
        ASSERT_TRUE(drive) << error;
        disc_text text = drive->text();
        // From the CATALOG statement, which stands outside the CD_TEXT block.
        EXPECT_EQ(text.catalog, "0123456789012");
        // Language 1 has the title "Other", so this also shows that its block did not overwrite
        // language 0.
        EXPECT_EQ(text.disc.title, "Stra\xC3\x9F"
                                   "e");
        EXPECT_EQ(text.disc.performer, "Caf\xC3\xA9");
        // GENRE follows a binary item in braces, so it is found only if that item was skipped to
        // its end.
        EXPECT_EQ(text.genre, "Jazz");
        ASSERT_TRUE(text.track(1));
        EXPECT_EQ(text.track(1)->title, "\xC3\x9C"
                                        "ber");
        EXPECT_EQ(text.track(1)->composer, "C");
        // From the track's ISRC statement, as its CD_TEXT block names no code.
        EXPECT_EQ(text.track(1)->isrc, "USABC9900001");
        ASSERT_TRUE(text.track(2));
        // Neither the statement's value nor the block's "bad" has the form of an ISRC. The track
        // still has its text entry, and the table still opens.
        EXPECT_TRUE(text.track(2)->isrc.empty()) << "a code of another form is left out";
    }
    std::string error;
    // The input ends right after the keyword TITLE, with no string and two blocks open. It must be
    // refused and not read past its end.
    EXPECT_FALSE(open("CD_TEXT {\n  LANGUAGE 0 {\n    TITLE\n", &error));
    EXPECT_NE(error.find("CD_TEXT without its { }"), std::string::npos) << error;
}

// Strings as cdrdao reads them (its escapes; CD-Text's bytes are ISO-8859-1) and the
// language whose text is read.
TEST_F(CdrdaoDrive, ReadsStringsAndLanguagesAsCdrdaoDoes)
{
    struct text_case {
        const char *name;
        std::string text;  // the disc's CD_TEXT block
        std::string title, isrc;  // the disc's title, track 1's ISRC
    };
    // clang-format off
    const text_case cases[] = {
        {"an octal byte, ISO-8859-1", "LANGUAGE 0 { TITLE \"Caf\\351\" }", "Caf\xC3\xA9", ""},
        {"octal bytes of UTF-8", "LANGUAGE 0 { TITLE \"\\303\\251t\\351\" }", "\xC3\x83\xC2\xA9t\xC3\xA9", ""},
        {"UTF-8 as octal bytes", "LANGUAGE 0 { TITLE \"\\303\\251t\" }", "\xC3\xA9t", ""},
        {"an escaped quote", "LANGUAGE 0 { TITLE \"Say \\\"hi\\\"\" }", "Say \"hi\"", ""},
        {"backslashes before other bytes stay", "LANGUAGE 0 { TITLE \"a\\\\b\\n\\\\\\101\" }", "a\\\\b\\n\\\\A", ""},
        {"a NUL byte left out", "LANGUAGE 0 { TITLE \"ab\\000cd\" }", "abcd", ""},
        {"language 0 with a map", "LANGUAGE_MAP { 0:8 1 : EN } LANGUAGE 1 { TITLE \"one\" } LANGUAGE 0 { TITLE \"zero\" }", "zero", ""},
        {"no language 0: the map's English", "LANGUAGE_MAP { 1 : 8 2 : EN } LANGUAGE 1 { TITLE \"one\" } LANGUAGE 2 { TITLE \"two\" }", "two", ""},
        {"no language 0, no English: the lowest", "LANGUAGE 5 { TITLE \"five\" } LANGUAGE 3 { TITLE \"three\" }", "three", ""},
        {"an ISRC printed with its hyphens", "LANGUAGE 0 { TITLE \"t\" }", "t", "USXX19801234"},
    };
    // clang-format on
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A track block is added only for the case that expects an ISRC. The hyphens are in the
        // table and must be gone from the result.
        std::string track =
            c.isrc.empty() ? "" : "CD_TEXT { LANGUAGE 0 { ISRC \"US-XX1-98-01234\" } }\n";
        std::shared_ptr<cd_drive> drive = open(
            "CD_DA\nCD_TEXT {\n" + c.text + "\n}\nTRACK AUDIO\n" + track + "FILE \"disc.bin\" 0\n",
            &error);
        ASSERT_TRUE(drive) << error;
        disc_text text = drive->text();
        EXPECT_EQ(text.disc.title, c.title);
        // The other cases say nothing about track 1, so whether it has an entry is not checked for
        // them.
        if (!c.isrc.empty()) {
            ASSERT_TRUE(text.track(1));
            EXPECT_EQ(text.track(1)->isrc, c.isrc);
        }
    }
}

}  // namespace
}  // namespace cda_platform
