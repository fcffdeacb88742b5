/*
 * Checks the arithmetic between sector numbers and the minute, second and frame addresses of a
 * table of contents, in both directions, and the bounds test for raw read requests. Each test
 * works on plain structures filled in by hand, so no drive or image is opened. The table built by
 * make_toc is read back through toc_entry_lba, which ties the two conversions together. The
 * request tests pass the lead-out as a bare sector number.
 */
#include <gtest/gtest.h>

#include "cd_drive.h"
#include "cdda_read.h"

namespace cda_platform {
namespace {

TEST(MakeToc, NumbersTracksMarksDataAndCarriesTheOffset)
{
    // Track 5 first; a data track last, as on an enhanced CD; a start past an hour.
    CDROM_TOC toc = make_toc(5, {{0}, {4350}, {300000, true}}, 330000);
    // Length is big-endian and leaves out its own two bytes: 2 for the first and last track
    // numbers plus 8 for each of the four entries, 34 here.
    EXPECT_EQ(toc.Length[0] << 8 | toc.Length[1], 2 + 8 * 4);
    EXPECT_EQ(toc.FirstTrack, 5);
    EXPECT_EQ(toc.LastTrack, 7);
    struct entry {
        uint8_t control, number, minute, second, frame;
        uint32_t lba;
    };
    // clang-format off
    constexpr entry entries[] = {
        {0, 5, 0, 2, 0, 0},
        {0, 6, 1, 0, 0, 4350},       // 4,350 + 150 = one minute exactly
        {4, 7, 66, 42, 0, 300000},   // 300,150 frames
        {0, LEADOUT_TRACK, 73, 22, 0, 330000},
    };
    // clang-format on
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const TRACK_DATA &e = toc.TrackData[i];
        EXPECT_EQ(e.Control, entries[i].control);
        EXPECT_EQ(e.Adr, 1);
        EXPECT_EQ(e.TrackNumber, entries[i].number);
        EXPECT_EQ(e.Address[0], 0);
        EXPECT_EQ(e.Address[1], entries[i].minute);
        EXPECT_EQ(e.Address[2], entries[i].second);
        EXPECT_EQ(e.Address[3], entries[i].frame);
        EXPECT_EQ(toc_entry_lba(e), entries[i].lba);
    }
    // The entry after the lead-out must still be zero.
    EXPECT_EQ(toc.TrackData[4].TrackNumber, 0);
}

TEST(MakeToc, HoldsAtMost99TracksAndTheLeadOut)
{
    std::vector<track_layout> tracks;
    for (uint32_t i = 0; i < 120; i++)
        tracks.push_back({i * 10});
    // The 120 starts run from 0 to 1190, all below the lead-out at 2000, so only the track count
    // is out of bounds.
    CDROM_TOC toc = make_toc(1, tracks, 2000);
    EXPECT_EQ(toc.LastTrack, 99);
    EXPECT_EQ(toc.Length[0] << 8 | toc.Length[1], 2 + 8 * 100);
    EXPECT_EQ(toc.TrackData[99].TrackNumber, LEADOUT_TRACK);
    EXPECT_EQ(toc_entry_lba(toc.TrackData[99]), 2000u);
}

TEST(TocEntryLba, ReadsMinutesSecondsFrames)
{
    struct lba_case {
        uint8_t m, s, f;
        uint32_t lba;
    };
    // An address runs 150 frames ahead of its sector: 79:59:74 is 4799 * 75 + 74 = 359,999 frames,
    // less 150 gives 359,849.
    constexpr lba_case cases[] = {
        {0, 2, 0, 0}, {0, 2, 74, 74}, {1, 0, 0, 4350}, {79, 59, 74, 359849}};
    for (const lba_case &c : cases) {
        TRACK_DATA entry{};
        entry.Address[1] = c.m;
        entry.Address[2] = c.s;
        entry.Address[3] = c.f;
        EXPECT_EQ(toc_entry_lba(entry), c.lba) << int(c.m) << ":" << int(c.s) << ":" << int(c.f);
    }
}

TEST(RawReadValid, ChecksModeBufferAndDisc)
{
    struct valid_case {
        const char *name;
        uint64_t lba;
        uint32_t count, mode, out_length;
        bool valid;
    };
    constexpr uint32_t S = SECTOR_BYTES;
    // clang-format off
    constexpr valid_case cases[] = {
        {"one sector", 0, 1, CDDA, S, true},
        {"last sectors", 98, 2, CDDA, 2 * S, true},
        {"a larger buffer", 0, 1, CDDA, 10 * S, true},
        {"no sectors on the disc", 50, 0, CDDA, 0, true},
        {"no sectors at the lead-out", 100, 0, CDDA, 0, true},
        {"no sectors past the lead-out", 101, 0, CDDA, 0, false},
        {"past the lead-out", 99, 2, CDDA, 2 * S, false},
        {"buffer a byte short", 0, 2, CDDA, 2 * S - 1, false},
        {"data mode", 0, 1, YellowMode2, S, false},
        {"raw with subcode", 0, 1, RawWithSubCode, 3 * S, false},
        {"offset past any disc", uint64_t{1} << 52, 1, CDDA, S, false},
        {"sector 5 in 32 bits", (uint64_t{1} << 32) + 5, 1, CDDA, S, false},
    };
    // clang-format on
    for (const valid_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The largest offset, 2^52 * 2048 = 2^63, still fits in 64 bits. Cut to 32 bits, sector
        // 2^52 would become 0 and 2^32 + 5 would become 5, both on the disc.
        raw_read_args args{c.lba * 2048, c.count, c.mode, c.out_length};
        EXPECT_EQ(raw_read_valid(args, 100), c.valid);
    }
}

TEST(RawReadValid, CountsBytesIn64Bits)
{
    // 2^31 sectors of 2,352 bytes: 0 in 32 bits
    raw_read_args args = cda_test::cdda_read(0, 0x80000000u, SECTOR_BYTES);
    // The lead-out lies beyond sector 2^31, so the range is fine and only the buffer size can
    // refuse this read.
    EXPECT_FALSE(raw_read_valid(args, 0xFFFFFFFFu));
}

TEST(RawReadValid, CountsTheOffsetIn2048ByteUnits)
{
    raw_read_args args = cda_test::cdda_read(99, 1);
    args.disk_offset += 2047;  // still sector 99
    EXPECT_TRUE(raw_read_valid(args, 100));
    // 99 * 2352 = 232,848, which divided by 2048 is sector 113, past the lead-out at 100.
    args.disk_offset =
        99 * uint64_t{SECTOR_BYTES};  // a byte offset of 2,352-byte sectors is not it
    EXPECT_FALSE(raw_read_valid(args, 100));
}

}  // namespace
}  // namespace cda_platform
