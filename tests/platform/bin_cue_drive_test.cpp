// The cue sheets the portable drive reads and those it turns down, each with its reason.
#include <gtest/gtest.h>

#include "bin_cue_drive.h"
#include "disc_files.h"
#include "memory_drive.h"

namespace cda_platform {
namespace {

using cda_platform_test::temp_dir;

class bin_cue_test : public ::testing::Test {
protected:
    // 20 sectors of data in disc.bin.
    void SetUp() override { dir_.write("disc.bin", make_pattern_disc({20})->image()); }

    std::shared_ptr<cd_drive> open(const std::string &sheet, std::string *error) {
        return open_bin_cue(dir_.write("sheet.cue", sheet), error);
    }

    temp_dir dir_;
};

TEST_F(bin_cue_test, reads_the_sheets_of_one_binary_file) {
    struct sheet_case { const char *name; const char *sheet; uint8_t first, last; uint32_t starts[3]; bool data[2]; };
    const sheet_case kCases[] = {
        {"plain", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n",
         1, 2, {0, 10, 20}, {false, false}},
        {"remarks, titles, flags, a pregap in the file, CRLF",
         "\xEF\xBB\xBFREM GENRE Test\r\nTITLE \"A Disc\"\r\nFILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
         "    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PERFORMER \"Someone\"\r\n"
         "    INDEX 00 00:00:05\r\n    INDEX 01 00:00:07\r\n",
         1, 2, {0, 7, 20}, {false, false}},
        {"lower case, unquoted name", "file disc.bin binary\ntrack 03 audio\nindex 01 00:00:02\n", 3, 3, {2, 20},
         {false}},
        {"a data track after the audio", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         "TRACK 02 MODE1/2352\nINDEX 01 00:00:15\n",
         1, 2, {0, 15, 20}, {false, true}},
    };
    for (const sheet_case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::shared_ptr<cd_drive> drive = open(c.sheet, &error);
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(toc));
        EXPECT_EQ(toc.FirstTrack, c.first);
        EXPECT_EQ(toc.LastTrack, c.last);
        int count = c.last - c.first + 1;
        for (int i = 0; i <= count; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(toc_entry_lba(toc.TrackData[i]), c.starts[i]);
            EXPECT_EQ(toc.TrackData[i].TrackNumber, i < count ? c.first + i : LEADOUT_TRACK);
            if (i < count) {
                EXPECT_EQ(toc.TrackData[i].Control, c.data[i] ? 4 : 0);
            }
        }
    }
}

TEST_F(bin_cue_test, turns_down_what_it_cannot_serve) {
    struct sheet_case { const char *name; const char *sheet; const char *reason; };
    constexpr sheet_case kCases[] = {
        {"no FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "TRACK before FILE"},
        {"two FILEs", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"disc.bin\" BINARY\n",
         "line 4: more than one FILE"},
        {"big-endian samples", "FILE \"disc.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "MOTOROLA"},
        {"a WAVE file", "FILE \"disc.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "WAVE"},
        {"2,048-byte sectors", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", "MODE1/2048"},
        {"no tracks", "FILE \"disc.bin\" BINARY\n", "no TRACK"},
        {"no INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "no INDEX 01"},
        {"INDEX before TRACK", "FILE \"disc.bin\" BINARY\nINDEX 01 00:00:00\n", "INDEX before TRACK"},
        // frame should be less than 75
        {"bad MSF", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: INDEX"},
        {"MSF missing a field", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "line 3: INDEX"},
        {"track 0", "FILE \"disc.bin\" BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", "TRACK needs"},
        {"tracks out of order", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n",
         "out of order"},
        {"starts going back", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\nTRACK 02 AUDIO\n"
                              "INDEX 01 00:00:05\n",
         "TRACK 2 starts before"},
        {"a second INDEX 01", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:01\n",
         "second INDEX 01"},
        {"silence not in the file", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:00:00\n",
         "PREGAP"},
        // the file holds 20 sectors
        {"a track past the end", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:20\n", "past the end"},
        {"missing data file", "FILE \"other.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "no such file"},
    };
    for (const sheet_case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(open(c.sheet, &error));
        EXPECT_NE(error.find("cannot open disc image or device '"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(open_bin_cue(dir_.path() + "/none.cue", &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST_F(bin_cue_test, finds_its_data_beside_the_sheet) {
    temp_dir elsewhere;
    std::string sheet = "FILE \"" + dir_.path() + "/disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_TRUE(open_bin_cue(elsewhere.write("absolute.cue", sheet), nullptr));
    std::string relative = "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_FALSE(open_bin_cue(elsewhere.write("relative.cue", relative), nullptr));
    EXPECT_TRUE(open_bin_cue(dir_.write("relative.cue", relative), nullptr));
}

// The data file may end mid-sector: the lead-out is the last whole sector.
TEST_F(bin_cue_test, a_partial_last_sector_is_off_the_disc) {
    std::vector<uint8_t> image = make_pattern_disc({3})->image();
    image.resize(image.size() + 1000);
    dir_.write("part.bin", image);
    std::shared_ptr<cd_drive> drive = open("FILE part.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", nullptr);
    ASSERT_TRUE(drive);
    CDROM_TOC toc;
    ASSERT_TRUE(drive->read_toc(toc));
    EXPECT_EQ(toc_entry_lba(toc.TrackData[1]), 3u);
    raw_read_args args;
    args.disk_offset = 3 * 2048;
    args.sector_count = 1;
    args.track_mode = CDDA;
    args.out_length = SECTOR_BYTES;
    std::vector<uint8_t> out(SECTOR_BYTES);
    EXPECT_EQ(drive->read_raw(args, out.data()), -1);
}

}  // namespace
}  // namespace cda_platform
