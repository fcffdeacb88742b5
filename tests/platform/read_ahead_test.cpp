// What a handle reads ahead of a drive that asks for it (a CD device), through the Windows
// device calls: fewer requests reach the drive, and its answers stay those of the drive
// asked sector by sector, faults included.
#include <gtest/gtest.h>

#include <vector>

#include "device_layer.h"
#include "memory_drive.h"
#include "scoped_handle.h"

namespace cda_platform {
namespace {

using cda_test::scoped_handle;

// Two audio tracks of 300 and 200 sectors; the lead-out at 500.
class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        disc_->reads_ahead(true);
        mount('E', disc_);
        handle_.reset(open_e());
        ASSERT_TRUE(handle_.valid());
    }
    void TearDown() override
    {
        handle_.reset();
        unmount_all();
        EXPECT_EQ(open_handle_count(), 0);
    }

    // The result of a raw read of `count` sectors at lba, its bytes checked when it succeeds.
    bool read(uint32_t lba, uint32_t count, const scoped_handle &handle)
    {
        RAW_READ_INFO info{};
        info.DiskOffset.QuadPart = int64_t{lba} * 2048;
        info.SectorCount = count;
        info.TrackMode = CDDA;
        std::vector<uint8_t> out(count * SECTOR_BYTES);
        uint32_t returned = 0;
        if (!device_io_control(handle.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info, out.data(),
                               static_cast<uint32_t>(out.size()), &returned))
            return false;
        EXPECT_EQ(returned, out.size());
        size_t wrong = 0;
        for (size_t i = 0; i < out.size(); i++)
            wrong += out[i] != pattern_byte(lba + uint32_t(i / SECTOR_BYTES), i % SECTOR_BYTES);
        EXPECT_EQ(wrong, 0u) << "at sector " << lba;
        return true;
    }
    bool read(uint32_t lba, uint32_t count) { return read(lba, count, handle_); }

    // "LBA+COUNT" of each read that reached the drive.
    std::vector<std::string> drive_reads() const
    {
        std::vector<std::string> reads;
        for (const drive_call &c : disc_->calls())
            if (c.kind == drive_call::read_raw)
                reads.push_back(std::to_string(c.raw.disk_offset / 2048) + "+" +
                                std::to_string(c.raw.sector_count));
        return reads;
    }

    static HANDLE open_e()
    {
        return create_file("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    }

    std::shared_ptr<memory_drive> disc_ = make_pattern_disc({300, 200});
    scoped_handle handle_;
};

TEST_F(ReadAhead, PacketsInARowTakeOneReadASecondUpToTheTracksEnd)
{
    for (uint32_t lba = 0; lba + 4 <= 500; lba += 4)
        ASSERT_TRUE(read(lba, 4));
    // The first request as it came, then 72 sectors (whole requests) at a time, never
    // across the start of track 2 nor past the lead-out.
    EXPECT_EQ(drive_reads(), (std::vector<std::string>{"0+4", "4+72", "76+72", "148+72", "220+72",
                                                       "292+8", "300+72", "372+72", "444+56"}));
}

TEST_F(ReadAhead, ABadSectorFailsItsOwnRequestAndARetryReachesTheDrive)
{
    bool bad = true;
    disc_->fail_reads([&](uint64_t, const raw_read_args &a) {
        uint64_t lba = a.disk_offset / 2048;
        return bad && lba <= 101 && 101 < lba + a.sector_count;
    });
    for (uint32_t lba = 0; lba < 100; lba += 4)
        ASSERT_TRUE(read(lba, 4)) << "the sectors before the bad one, at " << lba;
    EXPECT_FALSE(read(100, 4));
    EXPECT_FALSE(read(100, 4)) << "asked again, the drive fails again";
    bad = false;
    EXPECT_TRUE(read(100, 4)) << "and once it reads the sector, so does the handle";
    std::vector<std::string> reads = drive_reads();
    // After the read ahead that failed, each request of its range goes to the drive as it came.
    std::vector<std::string> tail(reads.end() - 8, reads.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"80+4", "84+4", "88+4", "92+4", "96+4", "100+4",
                                              "100+4", "100+4"}));
    // The range of the read ahead that failed ends at 148: from there on, reading ahead resumes.
    for (uint32_t lba = 104; lba <= 148; lba += 4)
        ASSERT_TRUE(read(lba, 4));
    EXPECT_EQ(drive_reads().back(), "148+72");
}

TEST_F(ReadAhead, AFailedReadAheadFallsBackToTheRequest)
{
    // Reads of more than 8 sectors fail: every request is still served, one by one.
    disc_->fail_reads([](uint64_t, const raw_read_args &a) { return a.sector_count > 8; });
    for (uint32_t lba = 0; lba < 300; lba += 4)
        ASSERT_TRUE(read(lba, 4));
}

TEST_F(ReadAhead, TheDriveIsAskedWhetherItsDiscChangedOnceARead)
{
    for (uint32_t lba = 0; lba + 4 <= 500; lba += 4)
        ASSERT_TRUE(read(lba, 4));
    // Not once a packet: once for each of the 9 reads that reached the drive.
    EXPECT_EQ(disc_->change_checks(), static_cast<int>(drive_reads().size()));
}

TEST_F(ReadAhead, AnEjectedDiscFailsTheNextReadOfTheDrive)
{
    ASSERT_TRUE(read(0, 4));
    ASSERT_TRUE(read(4, 4));  // reads ahead to sector 76
    disc_->eject();
    // What was read before the tray opened is served; the next read finds no disc.
    for (uint32_t lba = 8; lba < 76; lba += 4)
        ASSERT_TRUE(read(lba, 4));
    EXPECT_FALSE(read(76, 4));
    EXPECT_FALSE(read(76, 4));
    EXPECT_EQ(disc_->failure_reason(), DRIVE_NOT_READY);
}

// Another disc, each byte of the pattern inverted: read() flags any of its sectors.
std::vector<uint8_t> other_disc(const memory_drive &disc)
{
    std::vector<uint8_t> image = disc.image();
    for (uint8_t &b : image)
        b = static_cast<uint8_t>(~b);
    return image;
}

// A swap at each moment of a read ahead: before it, while the drive reads it (the read
// gives the new disc's sectors and the check after it must catch them), and after it. The
// old disc's sectors may be served up to what the last read ahead before the swap held;
// a sector of the new disc never is, and once the swap shows, every request fails.
TEST_F(ReadAhead, ADiscSwappedMidReadDeliversAtMostWhatIsHeldAndNoneOfTheNewDisc)
{
    struct swap_case {
        const char *when;
        uint64_t read_number;  // the drive read during which the disc changes (0: between)
        uint32_t swap_before_lba;  // else: the swap just before this request
        uint32_t last_served;  // the end of what the handle serves
    };
    const swap_case cases[] = {
        {"between packets, after the second read ahead", 0, 80, 148},
        {"while the third read ahead reads", 4, 0, 148},
        {"while the first packet reads", 1, 0, 0},
        {"right after the first read ahead", 0, 8, 76},
    };
    for (const swap_case &c : cases) {
        SCOPED_TRACE(c.when);
        auto disc = make_pattern_disc({300, 200});
        disc->reads_ahead(true);
        mount('F', disc);
        scoped_handle h(create_file("\\\\.\\F:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
        ASSERT_TRUE(h.valid());
        std::vector<uint8_t> next = other_disc(*disc);
        disc->fail_reads([&](uint64_t number, const raw_read_args &) {
            if (number == c.read_number)
                disc->swap(next);
            return false;
        });
        uint32_t lba = 0;
        for (; lba + 4 <= 300; lba += 4) {
            if (c.read_number == 0 && lba == c.swap_before_lba)
                disc->swap(next);
            if (!read(lba, 4, h))
                break;
        }
        EXPECT_EQ(lba, c.last_served);
        EXPECT_FALSE(read(lba + 4, 4, h)) << "a later request";
        EXPECT_FALSE(read(0, 4, h)) << "a request elsewhere";
        EXPECT_EQ(disc->failure_reason(), DISC_CHANGED);
    }
}

TEST_F(ReadAhead, EachHandleHoldsItsOwn)
{
    scoped_handle other(open_e());
    ASSERT_TRUE(read(0, 4));
    ASSERT_TRUE(read(4, 4));
    ASSERT_TRUE(read(300, 4, other));
    ASSERT_TRUE(read(304, 4, other));
    for (uint32_t n = 0; n < 10; n++) {
        ASSERT_TRUE(read(8 + 4 * n, 4));
        ASSERT_TRUE(read(308 + 4 * n, 4, other));
    }
    EXPECT_EQ(drive_reads(), (std::vector<std::string>{"0+4", "4+72", "300+4", "304+72"}));
    // A handle closed and opened again starts afresh.
    handle_.reset();
    scoped_handle again(open_e());
    ASSERT_TRUE(read(48, 4, again));
    EXPECT_EQ(drive_reads().back(), "48+4");
}

TEST_F(ReadAhead, ImagesAreNotReadAhead)
{
    disc_->reads_ahead(false);
    for (uint32_t lba = 0; lba < 40; lba += 4)
        ASSERT_TRUE(read(lba, 4));
    EXPECT_EQ(drive_reads().size(), 10u);
}

}  // namespace
}  // namespace cda_platform
