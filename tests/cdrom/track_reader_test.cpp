/*
 * Checks cda_track_reader against a drive in memory that records its calls and whose bytes follow
 * from sector and offset. A typical test mounts a disc as D, opens a track by its path, reads, and
 * then compares the reader's fields, the bytes and the recorded calls. Many tests set
 * current_sector by hand to reach a position without reading up to it. The rule met again and
 * again is that a read needs at least 290 sectors between current_sector and end_sector.
 */
#include "track_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "device_layer.h"
#include "memory_drive.h"

using cda_platform::drive_call;
using cda_platform::make_pattern_disc;
using cda_platform::memory_drive;
using cda_platform::pattern_byte;

namespace {

class TrackReader : public ::testing::Test {
protected:
    void TearDown() override { cda_platform::unmount_all(); }

    // The tracks are given as lengths in sectors and lie end to end from first_lba: {1000, 2000}
    // makes sectors 0 to 999 and 1000 to 2999. The drive is returned so that a test can make it
    // fail or look at its calls after mounting.
    std::shared_ptr<memory_drive> mount(std::vector<uint32_t> tracks, uint8_t first_track = 1,
                                        uint32_t first_lba = 0)
    {
        auto drive = make_pattern_disc(tracks, first_track, first_lba);
        cda_platform::mount('D', drive);
        return drive;
    }

    // Leaves out the open and table calls, so that index 0 is the first read of audio.
    static std::vector<drive_call> reads(const memory_drive &drive)
    {
        std::vector<drive_call> out;
        for (const auto &c : drive.calls())
            if (c.kind == drive_call::read_raw)
                out.push_back(c);
        return out;
    }

    // Compares every 97th byte, 25 in each sector, starting with the first. The pattern depends on
    // the sector number, so bytes from a wrong position show up.
    static bool matches_image(const uint8_t *bytes, uint32_t lba, uint32_t sectors)
    {
        for (uint32_t s = 0; s < sectors; ++s)
            for (uint32_t i = 0; i < SECTOR_BYTES; i += 97)
                if (bytes[s * SECTOR_BYTES + i] != pattern_byte(lba + s, i))
                    return false;
        return true;
    }
};

TEST_F(TrackReader, OpensTheNamedTrackWithTheExactDeviceCalls)
{
    auto drive = mount({1000, 2000, 3000, 4000}, 1, 0);
    cda_track_reader reader;
    reader.open("D:\\Track03.cda");

    auto calls = drive->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, drive_call::open);
    EXPECT_EQ(calls[0].opened.path, "\\\\.\\D:");
    EXPECT_EQ(calls[0].opened.access, 0x80000000u);
    EXPECT_EQ(calls[0].opened.share_mode, 3u);
    EXPECT_EQ(calls[0].opened.creation, 3u);
    EXPECT_EQ(calls[0].opened.flags, 0u);
    EXPECT_EQ(calls[1].kind, drive_call::read_toc);

    EXPECT_EQ(reader.track_number, 3);
    // Tracks 1 and 2 take 1000 + 2000 sectors, so track 3 starts at 3000. Its end is its last
    // sector, not the one after: 3000 + 3000 - 1. At 75 sectors a second that is 40 seconds.
    EXPECT_EQ(reader.start_sector, 3000u);
    EXPECT_EQ(reader.end_sector, 5999u);
    EXPECT_EQ(reader.current_sector, 3000u);
    EXPECT_EQ(reader.duration_seconds(), 40);

    std::vector<uint8_t> buf(4 * SECTOR_BYTES);
    ASSERT_EQ(reader.read(buf.data(), 4 * SECTOR_BYTES), 4 * SECTOR_BYTES);
    EXPECT_TRUE(matches_image(buf.data(), 3000, 4));
    EXPECT_EQ(reader.current_sector, 3004u);
    auto r = reads(*drive);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].raw.disk_offset, 3000u * 2048);
    EXPECT_EQ(r[0].raw.sector_count, 4u);
    EXPECT_EQ(r[0].raw.track_mode, 2u);
    EXPECT_EQ(r[0].raw.out_length, 4 * SECTOR_BYTES);
}

// The two characters are read as a number that may begin with a space or a sign and stops at the
// first other character: "7a" gives 7, "k1" gives 0. The last dot of the whole path counts, even
// one in a folder's name, so "D:\\di04.x\\Track" gives 4. With fewer than two characters before
// the dot, as in "1.2", the result is 0.
TEST_F(TrackReader, ReadsTheTrackNumberFromTheTwoCharactersBeforTheLastDot)
{
    struct Case {
        const char *name;
        int32_t track;
    } const cases[] = {
        {"D:\\Track03.cda", 3},
        {"D:\\Track12.cda", 12},
        {"D:\\Trackk1.cda", 0},
        {"D:\\Track 7.cda", 7},
        {"D:\\Track+7.cda", 7},
        {"D:\\Track7a.cda", 7},
        {"D:\\a.b\\x05.y.cda", 0},
        {"D:\\x.05.old.cda", 0},
        {"D:\\di04.x\\Track", 4},
        {"D:\\dir.04\\Track", 0},
        {"D:\\Track02.x.cda", 0},
        {"D:\\Track.02.cda", 2},
        {"D:\\Track00.cda", 0},
        {"D:\\Track-3.cda", -3},
        {"D:\\Track--.cda", 0},
        {"no dot here", 0},
        {".12", 0},
        {"1.2", 0},
        {"", 0},
        {"12.", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cda_track_number_of(c.name), c.track);
    }
}

// open turns a negative number into track 0, while cda_track_number_of hands it back as it is.
// Track 0 has start and end at 0, so a read finds nothing left and reports the end without asking
// the drive.
TEST_F(TrackReader, ANameWithoutATrackOrANegativeOneIsTrackZero)
{
    auto drive = mount({1000, 2000});
    for (const char *name : {"D:\\Trackk1.cda", "D:\\Track-1.cda", "D:", "D", ".cda", "D:x"}) {
        SCOPED_TRACE(name);
        // One drive serves all the names, so the calls of the name before are dropped first.
        drive->clear_calls();
        {
            cda_track_reader reader;
            reader.open(name);
            EXPECT_EQ(reader.track_number, 0);
            EXPECT_EQ(reader.start_sector, 0u);
            EXPECT_EQ(reader.end_sector, 0u);
            EXPECT_EQ(reader.duration_seconds(), 0);
            uint8_t buf[4 * SECTOR_BYTES];
            EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
            EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
        }
        EXPECT_TRUE(reads(*drive).empty());
    }
    // The two-character names reached the drive; the one-character one named no drive.
    EXPECT_EQ(drive->open_handles(), 0);
}

// The track's place in the table is counted from the disc's first number: on a disc that starts at
// 7, track 8 is the second entry, and a number below 7 becomes track 0. Track 99 of a two-track
// disc meets zero entries. Their address 0 less the 150 sectors before sector 0 wraps to 2^32 -
// 150 = 0xFFFFFF6A, and the end is one less.
TEST_F(TrackReader, HonoursTheDiscsFirstTrackNumber)
{
    struct Case {
        const char *name;
        uint8_t first;
        int32_t track;
        uint32_t start, end;
    } const cases[] = {
        {"D:\\Track01.cda", 1, 1, 0, 999},
        {"D:\\Track02.cda", 1, 2, 1000, 2999},
        {"D:\\Track07.cda", 7, 7, 0, 999},
        {"D:\\Track08.cda", 7, 8, 1000, 2999},
        {"D:\\Track06.cda", 7, 0, 0, 0},
        {"D:\\Track01.cda", 7, 0, 0, 0},
        {"D:\\Track99.cda", 1, 99, 0xFFFFFF6Au, 0xFFFFFF69u},  // zero entries
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + std::string(" first ") + std::to_string(c.first));
        mount({1000, 2000}, c.first);
        cda_track_reader reader;
        reader.open(c.name);
        EXPECT_EQ(reader.track_number, c.track);
        EXPECT_EQ(reader.start_sector, c.start);
        EXPECT_EQ(reader.end_sector, c.end);
        EXPECT_EQ(reader.current_sector, c.start);
    }
}

// The last track has no next track to end at, so its end comes from the lead-out: 99 * 300 - 1 =
// 29699.
TEST_F(TrackReader, Track99OfA99TrackDiscEndsAtTheLeadOut)
{
    std::vector<uint32_t> tracks(99, 300);
    mount(tracks);
    cda_track_reader reader;
    reader.open("D:\\Track99.cda");
    EXPECT_EQ(reader.start_sector, 98u * 300);
    EXPECT_EQ(reader.end_sector, 99u * 300 - 1);
    EXPECT_EQ(reader.duration_seconds(), 4);
}

// Both ends belong to the track, so 500 to 573 is 74 sectors and still 0 seconds, and one more
// makes a full second. No disc is needed, as the duration follows from the two fields alone.
TEST_F(TrackReader, DurationCountsEverySectorInWholeSeconds)
{
    for (auto [sectors, seconds] :
         {std::pair{74u, 0}, {75u, 1}, {150u, 2}, {15000u, 200}, {15074u, 200}}) {
        SCOPED_TRACE(sectors);
        cda_track_reader reader;
        reader.start_sector = 500;
        reader.end_sector = 500 + sectors - 1;
        EXPECT_EQ(reader.duration_seconds(), seconds);
    }
}

TEST_F(TrackReader, StopsTwoHundredNinetySectorsShortOfTheEnd)
{
    auto drive = mount({1000});
    cda_track_reader reader;
    reader.open("D:\\Track01.cda");
    std::vector<uint8_t> buf(4 * SECTOR_BYTES);

    // Exactly 290 sectors to the end is still enough for a whole read.
    reader.current_sector = reader.end_sector - 290;
    EXPECT_EQ(reader.read(buf.data(), buf.size()), buf.size());
    EXPECT_EQ(drive->closes(), 0);

    // One sector closer, the read reports the end with 0, leaves the position alone and closes the
    // device.
    reader.current_sector = reader.end_sector - 289;
    EXPECT_EQ(reader.read(buf.data(), buf.size()), 0u);
    EXPECT_EQ(reader.current_sector, reader.end_sector - 289);
    EXPECT_EQ(drive->closes(), 1);
    EXPECT_EQ(drive->open_handles(), 0);

    drive->clear_calls();
    // The position is still too close to the end, so the answer stays 0 and not a failure, though
    // the device is closed.
    EXPECT_EQ(reader.read(buf.data(), buf.size()), 0u);
    // A seek back after the end: the closed device is never used again.
    reader.current_sector = reader.start_sector;
    EXPECT_EQ(reader.read(buf.data(), buf.size()), READ_FAILED);
    EXPECT_EQ(reader.current_sector, reader.start_sector);
    EXPECT_TRUE(drive->calls().empty());
}

// A read starts only while 291 or more sectors are left, counting the last one, and takes 4, so
// 287 to 290 remain. The lengths 1000 to 1003 reach each of these: 1002 stops at 290, while 1003
// still reads at 291 and stops at 287.
TEST_F(TrackReader, ReadingAWholeTrackLeavesItsLastSectorsUndelivered)
{
    for (uint32_t length : {300u, 1000u, 1001u, 1002u, 1003u}) {
        SCOPED_TRACE(length);
        // The second track shows that the limit is counted from the end of the track played, not
        // of the disc.
        mount({length, 500});
        cda_track_reader reader;
        reader.open("D:\\Track01.cda");
        std::vector<uint8_t> buf(4 * SECTOR_BYTES);
        uint32_t delivered = 0, got;
        while ((got = reader.read(buf.data(), buf.size())) != 0) {
            ASSERT_EQ(got, buf.size());
            ASSERT_TRUE(matches_image(buf.data(), delivered, 4));
            delivered += 4;
        }
        EXPECT_GE(length - delivered, 287u);
        EXPECT_LE(length - delivered, 290u);
    }
}

// 9500 bytes hold 4 sectors of 2352, and the rest of the buffer is left out of the request. A size
// below one sector still sends the drive a read, of 0 sectors. With 290 to the end, 291 sectors
// are left, so a request for 300 gets all 291: the limit decides whether a read may start, not
// where it stops.
TEST_F(TrackReader, RoundsRequestsDownToWholeSectorsAndShortensThemAtTheEnd)
{
    struct Case {
        const char *name;
        uint32_t remaining;  // end_sector - current_sector
        uint32_t size, sectors;
    } const cases[] = {
        {"9,500 bytes", 2000, 9500, 4},
        {"below one sector", 2000, 2351, 0},
        {"300 sectors near the end", 290, 300 * SECTOR_BYTES, 291},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = mount({3000});
        cda_track_reader reader;
        reader.open("D:\\Track01.cda");
        reader.current_sector = reader.end_sector - c.remaining;
        std::vector<uint8_t> buf(c.size);
        EXPECT_EQ(reader.read(buf.data(), c.size), c.sectors * SECTOR_BYTES);
        auto r = reads(*drive);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].raw.sector_count, c.sectors);
        EXPECT_EQ(r[0].raw.out_length, c.sectors * SECTOR_BYTES);
        EXPECT_EQ(reader.current_sector, reader.end_sector - c.remaining + c.sectors);
    }
}

// The offset is the sector times 2048 although a sector gives 2352 bytes: sector 1000 is asked for
// at 2,048,000, not at 2,352,000.
TEST_F(TrackReader, DiskOffsetCountsTwoKilobyteUnits)
{
    auto drive = mount({5000});
    cda_track_reader reader;
    reader.open("D:\\Track01.cda");
    reader.current_sector = 1000;
    uint8_t buf[SECTOR_BYTES];
    ASSERT_EQ(reader.read(buf, sizeof buf), SECTOR_BYTES);
    EXPECT_TRUE(matches_image(buf, 1000, 1));
    EXPECT_EQ(reads(*drive).at(0).raw.disk_offset, 2048000u);
}

TEST_F(TrackReader, RetriesTheSameSectorsAfterADeviceFailure)
{
    auto drive = mount({2000});
    // Reads are numbered from 1, so this fails the second one only.
    drive->fail_reads([](uint64_t n, const auto &) { return n == 2; });
    cda_track_reader reader;
    reader.open("D:\\Track01.cda");
    std::vector<uint8_t> buf(4 * SECTOR_BYTES);
    ASSERT_EQ(reader.read(buf.data(), buf.size()), buf.size());
    EXPECT_EQ(reader.read(buf.data(), buf.size()), READ_FAILED);
    // The position moves only after a read that worked, so the next call asks for sectors 4 to 7
    // again.
    EXPECT_EQ(reader.current_sector, 4u);
    ASSERT_EQ(reader.read(buf.data(), buf.size()), buf.size());
    EXPECT_TRUE(matches_image(buf.data(), 4, 4));
    auto r = reads(*drive);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].raw.disk_offset, r[2].raw.disk_offset);
    EXPECT_EQ(drive->closes(), 0);
}

// The caller is given 9408 - 100 = 9308 bytes, yet the position moves on by all 4 sectors, so the
// next read does not return to the missing 100 bytes.
TEST_F(TrackReader, AShortTransferIsReportedAndTheFullCountSkipped)
{
    auto drive = mount({2000});
    drive->short_transfers([](uint32_t full) { return full - 100; });
    cda_track_reader reader;
    reader.open("D:\\Track01.cda");
    std::vector<uint8_t> buf(4 * SECTOR_BYTES);
    EXPECT_EQ(reader.read(buf.data(), buf.size()), 4 * SECTOR_BYTES - 100);
    EXPECT_EQ(reader.current_sector, 4u);
}

TEST_F(TrackReader, PositionsThatWrapPastTheEndReadNothing)
{
    auto drive = mount({2000});
    cda_track_reader reader;
    reader.open("D:\\Track01.cda");
    uint8_t buf[4 * SECTOR_BYTES];
    // These lie 1 to 290 below 2^32, so adding 290 wraps them round to between 0 and 289, which
    // looks like a place before the end.
    for (uint32_t position : {0u - 290, 0u - 1, 0u - 150, 0u - 289}) {
        SCOPED_TRACE(position);
        reader.current_sector = position;
        EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
    }
    EXPECT_TRUE(reads(*drive).empty());
    // Unlike the usual end of a track, a wrapped position leaves the device open.
    EXPECT_EQ(drive->closes(), 0);

    // 2^31: the rule refuses it and ends the track.
    reader.current_sector = 0x80000000u;
    EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
    EXPECT_EQ(drive->closes(), 1);
}

// With no table the entries are zero, so the start wraps to 2^32 - 150 and the end lies one before
// it: a track of 0 sectors. The position passes the end rule, so a read of 0 sectors goes out and
// comes back as a failure. Its offset wraps in 32 bits as well: 2^32 - 150 * 2048 = 4294660096.
TEST_F(TrackReader, ADiscWithoutATableAsksForNothingAndNeverCloses)
{
    auto drive = mount({2000});
    drive->fail_toc(true);
    cda_track_reader reader;
    reader.open("D:\\Track03.cda");
    EXPECT_EQ(reader.start_sector, 4294967146u);
    EXPECT_EQ(reader.end_sector, 4294967145u);
    EXPECT_EQ(reader.duration_seconds(), 0);
    uint8_t buf[4 * SECTOR_BYTES];
    EXPECT_EQ(reader.read(buf, sizeof buf), READ_FAILED);
    auto r = reads(*drive);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].raw.sector_count, 0u);
    EXPECT_EQ(r[0].raw.disk_offset, 4294660096u);
    EXPECT_EQ(r[0].raw.out_length, 0u);
    // Counted while the reader still lives: the failed read has not closed the device.
    EXPECT_EQ(drive->closes(), 0);
}

// The inner block ends the reader's life before the counts are taken, with no read having closed
// the device earlier.
TEST_F(TrackReader, ClosesAnOpenDeviceOnceWhenDestroyed)
{
    auto drive = mount({2000});
    {
        cda_track_reader reader;
        reader.open("D:\\Track01.cda");
        EXPECT_EQ(drive->open_handles(), 1);
    }
    EXPECT_EQ(drive->closes(), 1);
    EXPECT_EQ(cda_platform::open_handle_count(), 0);
}

// No drive is mounted here, so the open gives no handle. The start is that of a table of zeros,
// reads fail rather than report an end, and there is no handle to give back.
TEST_F(TrackReader, AnUnknownDriveFailsEveryRead)
{
    cda_track_reader reader;
    reader.open("Q:\\Track01.cda");
    EXPECT_EQ(reader.device_handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(reader.start_sector, 0xFFFFFF6Au);
    uint8_t buf[4 * SECTOR_BYTES];
    EXPECT_EQ(reader.read(buf, sizeof buf), READ_FAILED);
    EXPECT_EQ(cda_platform::open_handle_count(), 0);
}

}  // namespace
