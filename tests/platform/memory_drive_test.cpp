/*
 * Tests the in-memory drive by itself: its record of calls, the failures it can be told to
 * produce, and the pattern discs that other tests compare bytes with. The fixture mounts a new
 * disc as M: for each test; some tests reach it through create_file and device_io_control, others
 * call the drive directly, and both act on the same object. Failures are switches or callbacks set
 * on that object, and several tests lift them again to see the drive recover. The last tests build
 * drives of their own and mount nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cdda_read.h"
#include "device_layer.h"
#include "memory_drive.h"
#include "scoped_handle.h"

namespace cda_platform {
namespace {

using cda_test::cdda_read;
using cda_test::scoped_handle;

// GoogleTest makes a new fixture for each test, so the recorded calls, the read numbers and any
// failure set on the drive don't carry over to the next.
class MemoryDrive : public ::testing::Test {
protected:
    void SetUp() override { mount('M', disc_); }
    void TearDown() override { unmount_all(); }

    // Reads straight from the drive, past the device layer, and gives its result: the bytes read,
    // or -1. The buffer is sized for the request first, so any count used here fits.
    int64_t read(uint32_t lba, uint32_t count)
    {
        buffer_.assign(count * SECTOR_BYTES, 0);
        return disc_->read_raw(cdda_read(lba, count), buffer_.data());
    }

    // Tracks start at 0 and 100 and the disc ends at 150, so sector 140 below is on the disc and
    // 200 is off it.
    std::shared_ptr<memory_drive> disc_ = make_pattern_disc({100, 50});
    std::vector<uint8_t> buffer_;
};

TEST_F(MemoryDrive, RecordsEveryCallWithItsArguments)
{
    {
        // The handle lives in an inner scope so that its close is recorded before the calls are
        // looked at. The flags value 7 only has to come back unchanged.
        scoped_handle drive(create_file("\\\\.\\M:", GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 7));
        ASSERT_TRUE(drive.valid());
        CDROM_TOC toc;
        ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_READ_TOC, nullptr, 0, &toc,
                                      sizeof toc, nullptr));
        RAW_READ_INFO info{};
        info.DiskOffset.QuadPart = 120 * 2048;
        info.SectorCount = 2;
        info.TrackMode = CDDA;
        // A sector larger than the request needs, which shows that the record keeps the size of
        // the buffer and not that of the data.
        std::vector<uint8_t> out(3 * SECTOR_BYTES);
        ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info,
                                      out.data(), static_cast<uint32_t>(out.size()), nullptr));
        EXPECT_EQ(disc_->open_handles(), 1);
    }
    std::vector<drive_call> calls = disc_->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, drive_call::open);
    EXPECT_EQ(calls[0].opened.path, "\\\\.\\M:");
    EXPECT_EQ(calls[0].opened.access, GENERIC_READ);
    EXPECT_EQ(calls[0].opened.share_mode, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(calls[0].opened.creation, OPEN_EXISTING);
    EXPECT_EQ(calls[0].opened.flags, 7u);
    EXPECT_EQ(calls[1].kind, drive_call::read_toc);
    EXPECT_EQ(calls[2].kind, drive_call::read_raw);
    EXPECT_EQ(calls[2].raw.disk_offset, 120u * 2048);
    EXPECT_EQ(calls[2].raw.sector_count, 2u);
    EXPECT_EQ(calls[2].raw.track_mode, uint32_t{CDDA});
    EXPECT_EQ(calls[2].raw.out_length, 3 * SECTOR_BYTES);
    EXPECT_EQ(calls[3].kind, drive_call::close);
    EXPECT_EQ(disc_->open_handles(), 0);
    EXPECT_EQ(disc_->closes(), 1);

    disc_->clear_calls();
    EXPECT_TRUE(disc_->calls().empty());
}

TEST_F(MemoryDrive, FailedOpenIsRecordedAndGivesNoHandle)
{
    disc_->fail_open(true);
    EXPECT_EQ(create_file("\\\\.\\M:", GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    // The attempt is recorded although it failed, and no close follows because no handle was made.
    ASSERT_EQ(disc_->calls().size(), 1u);
    EXPECT_EQ(disc_->calls()[0].kind, drive_call::open);
    EXPECT_EQ(disc_->open_handles(), 0);
    EXPECT_EQ(open_handle_count(), 0);

    disc_->fail_open(false);
    scoped_handle drive(create_file("\\\\.\\M:", GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_TRUE(drive.valid());
}

TEST_F(MemoryDrive, FailedTableLeavesTheTableAlone)
{
    disc_->fail_toc(true);
    CDROM_TOC toc;
    // With this fill, a first track still at 0xEE shows that the failed call wrote nothing there.
    std::memset(&toc, 0xEE, sizeof toc);
    EXPECT_FALSE(disc_->read_toc(&toc));
    EXPECT_EQ(toc.FirstTrack, 0xEE);
    EXPECT_EQ(read(0, 1), int64_t{SECTOR_BYTES});  // reads go on
    disc_->fail_toc(false);
    EXPECT_TRUE(disc_->read_toc(&toc));
    EXPECT_EQ(toc.FirstTrack, 1);
}

TEST_F(MemoryDrive, ReadRulesSeeTheReadNumberAndArguments)
{
    std::vector<std::pair<uint64_t, uint32_t>> seen;
    // Reads are numbered from 1. This rule fails one by its number (sector 1, the second read) and
    // others by position (140 and up), and notes each call so that the sequence can be checked
    // afterwards.
    disc_->fail_reads([&seen](uint64_t number, const raw_read_args &args) {
        seen.emplace_back(number, static_cast<uint32_t>(args.disk_offset / 2048));
        return number == 2 || args.disk_offset / 2048 >= 140;
    });
    EXPECT_EQ(read(0, 1), int64_t{SECTOR_BYTES});
    EXPECT_EQ(read(1, 1), -1);
    EXPECT_EQ(read(2, 1), int64_t{SECTOR_BYTES});
    EXPECT_EQ(read(140, 1), -1);
    EXPECT_EQ(read(200, 1), -1);  // off the disc: still numbered
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint32_t>>{
                        {1, 0}, {2, 1}, {3, 2}, {4, 140}, {5, 200}}));

    // Null removes the rule. The same sector 140 can then be read, so it was the rule that failed
    // it before.
    disc_->fail_reads(nullptr);
    EXPECT_EQ(read(140, 1), int64_t{SECTOR_BYTES});
}

TEST_F(MemoryDrive, ARuleMayCallBackIntoTheDrive)
{
    // A plain pointer, since a shared one held by a rule inside the drive would keep the drive
    // alive for good.
    memory_drive *disc = disc_.get();
    // The rule never fails a read itself, so the failure of the third read comes from the eject.
    // The call back would hang if the drive ran the rule while holding a lock that eject needs.
    disc_->fail_reads([disc](uint64_t number, const raw_read_args &) {
        if (number == 2)
            disc->eject();
        return false;
    });
    EXPECT_EQ(read(0, 1), int64_t{SECTOR_BYTES});
    // The result is left unchecked: the test doesn't settle whether the read during which the disc
    // goes still succeeds.
    read(0, 1);  // ejects the drive
    EXPECT_EQ(read(0, 1), -1);
}

TEST_F(MemoryDrive, ShortTransfersFillTheBufferAndReportLess)
{
    // The callback gets the full size and returns the size to report: two sectors become one.
    disc_->short_transfers([](uint32_t full) { return full / 2; });
    scoped_handle drive(create_file("\\\\.\\M:", GENERIC_READ, 0, OPEN_EXISTING, 0));
    RAW_READ_INFO info{};
    info.DiskOffset.QuadPart = 3 * 2048;
    info.SectorCount = 2;
    info.TrackMode = CDDA;
    std::vector<uint8_t> out(2 * SECTOR_BYTES);
    uint32_t returned = 0;
    ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info, out.data(),
                                  static_cast<uint32_t>(out.size()), &returned));
    EXPECT_EQ(returned, SECTOR_BYTES);
    // The last byte belongs to sector 4, the second one read, so the whole buffer was filled
    // although only one sector was reported.
    EXPECT_EQ(out.back(), pattern_byte(4, SECTOR_BYTES - 1));
}

// A drive with an empty tray still opens (as Windows opens it); nothing on it answers.
TEST_F(MemoryDrive, AfterAnEjectEveryRequestFails)
{
    scoped_handle drive(create_file("\\\\.\\M:", GENERIC_READ, 0, OPEN_EXISTING, 0));
    disc_->eject();
    CDROM_TOC toc;
    EXPECT_FALSE(disc_->read_toc(&toc));
    EXPECT_EQ(read(0, 1), -1);
    uint8_t file[44];
    EXPECT_FALSE(track_file("M:\\Track01.cda", file));
    scoped_handle again(create_file("\\\\.\\M:", GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_TRUE(again.valid());
    // Both the handle from before the eject and the one from after it must still close and be
    // counted.
    drive.reset();
    again.reset();
    EXPECT_EQ(disc_->open_handles(), 0);
}

TEST(MemoryDriveDisc, AGivenTableIsReturnedAsGiven)
{
    // A fixed seed gives the same table on each run. Random bytes make no sensible table, so one
    // that was checked or rebuilt on the way would not compare equal.
    std::mt19937 random(7);
    CDROM_TOC table;
    auto *bytes = reinterpret_cast<uint8_t *>(&table);
    for (size_t i = 0; i < sizeof table; i++)
        bytes[i] = static_cast<uint8_t>(random());
    // Ten whole sectors and 100 bytes more. Sector 9 is the last that can be read; a read of 9 and
    // 10 fails because the part of a sector at the end doesn't count.
    memory_drive drive(table, std::vector<uint8_t>(10 * SECTOR_BYTES + 100, 0x5A));
    CDROM_TOC toc;
    ASSERT_TRUE(drive.read_toc(&toc));
    EXPECT_EQ(std::memcmp(&toc, &table, sizeof toc), 0);
    // The disc ends where the image does, whatever the table says.
    std::vector<uint8_t> out(2 * SECTOR_BYTES);
    EXPECT_EQ(drive.read_raw(cdda_read(9, 1), out.data()), int64_t{SECTOR_BYTES});
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(drive.read_raw(cdda_read(9, 2), out.data()), -1);
}

TEST(MemoryDriveDisc, ThePatternDiffersBetweenNeighbours)
{
    // Counts bytes equal to the next one in their sector or to the same one in the next sector.
    // With none of either, a read shifted by one byte or one sector is wrong throughout and can't
    // pass by chance.
    size_t same_offset = 0, same_sector = 0;
    for (uint32_t lba = 0; lba < 400; lba++)
        for (uint32_t offset = 0; offset + 1 < SECTOR_BYTES; offset++) {
            same_offset += pattern_byte(lba, offset) == pattern_byte(lba, offset + 1);
            same_sector += pattern_byte(lba, offset) == pattern_byte(lba + 1, offset);
        }
    EXPECT_EQ(same_offset, 0u);
    EXPECT_EQ(same_sector, 0u);
    // Nor does a sector repeat at a longer distance, as a byte or a sample shift would show.
    for (uint32_t shift : {2u, 4u, 256u, 588u}) {
        size_t same = 0;
        for (uint32_t offset = 0; offset + shift < SECTOR_BYTES; offset++)
            same += pattern_byte(10, offset) == pattern_byte(10, offset + shift);
        // Some equal bytes are allowed at these distances, but fewer than one in eight.
        EXPECT_LT(same, SECTOR_BYTES / 8) << shift;
    }
}

TEST(MemoryDriveDisc, APatternDiscStartsWhereAsked)
{
    // Numbers the tracks from 4 and starts them at sector 150. The image still begins at sector 0,
    // so it holds 150 + 20 + 30 = 200 sectors, with track 5 at 170 and the lead-out at 200.
    std::shared_ptr<memory_drive> disc = make_pattern_disc({20, 30}, 4, 150);
    ASSERT_EQ(disc->image().size(), 200u * SECTOR_BYTES);
    EXPECT_EQ(disc->image()[170 * SECTOR_BYTES + 9], pattern_byte(170, 9));
    CDROM_TOC toc;
    ASSERT_TRUE(disc->read_toc(&toc));
    EXPECT_EQ(toc.FirstTrack, 4);
    EXPECT_EQ(toc.LastTrack, 5);
    EXPECT_EQ(toc_entry_lba(toc.TrackData[0]), 150u);
    EXPECT_EQ(toc_entry_lba(toc.TrackData[1]), 170u);
    EXPECT_EQ(toc_entry_lba(toc.TrackData[2]), 200u);
    EXPECT_EQ(toc.TrackData[2].TrackNumber, LEADOUT_TRACK);
}

}  // namespace
}  // namespace cda_platform
