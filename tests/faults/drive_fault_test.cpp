// A drive that fails while a track plays: the disc pulled out, reads that fail now and
// then or for a while, transfers that come up short. The host must see only the format's
// result codes, and what it was given must be the track's sectors in order.
#include "byte_check.h"
#include "delivered_sectors.h"
#include "host_track.h"

namespace {

using cda_platform::make_pattern_disc;
using cda_platform::raw_read_args;
using cda_platform::SECTOR_BYTES;
using cda_test::HostTrack;
using cda_test::is_pattern_from;
using cda_test::read_packet;

constexpr uint32_t TRACK_START = 1000;
constexpr uint32_t TRACK_SECTORS = 1000;
constexpr int TRACK_PACKETS =
    static_cast<int>(cda_test::delivered_sectors(TRACK_SECTORS) / 4);  // 178
constexpr int FULL = static_cast<int>(PACKET_BYTES);

class DriveFault : public HostTrack {
protected:
    // Track 2 of two tracks of 1000 sectors, opened; reads_before_ counts the header's.
    void open_track()
    {
        mount(make_pattern_disc({1000, TRACK_SECTORS}));
        ASSERT_EQ(open(), 0);
        reads_before_ = raw_reads().size();
    }

    // The rule gets the number of the read counted from the first one after the header's.
    void fail_reads(std::function<bool(uint64_t)> rule)
    {
        uint64_t before = reads_before_;
        drive_->fail_reads([rule, before](uint64_t number, const raw_read_args &) {
            return rule(number - before);
        });
    }

    size_t reads_before_ = 0;
};

TEST_F(DriveFault, ADiscRemovedInMidTrackFailsEveryLaterRequest)
{
    struct Case {
        const char *name;
        int packets_before;
        bool during_read;  // pulled out while the next read runs, else between two reads
    } const cases[] = {
        {"before the first packet", 0, false},
        {"during the first read", 0, true},
        {"after 5 packets", 5, false},
        {"during the 6th read", 5, true},
        {"during the last read", TRACK_PACKETS - 1, true},
        {"after the last packet", TRACK_PACKETS, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open_track();
        if (c.during_read) {
            // The rule runs unlocked and may eject the drive it belongs to; a raw pointer,
            // since the drive holds the rule.
            cda_platform::memory_drive *drive = drive_.get();
            int failing = c.packets_before + 1;
            fail_reads([drive, failing](uint64_t n) {
                if (n != static_cast<uint64_t>(failing))
                    return false;
                drive->eject();
                return true;
            });
        }
        std::vector<uint8_t> delivered;
        for (int p = 0; p < c.packets_before; ++p)
            ASSERT_EQ(read_packet(ctx_, &delivered), FULL) << "packet " << p;
        if (!c.during_read)
            drive_->eject();
        // The end of the track is found before the drive is asked: a removal after the
        // last packet still reads as the end.
        int expected = c.packets_before == TRACK_PACKETS ? AVERROR_IO : -1;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read_packet(ctx_, &delivered), expected);
        av_seek_frame(ctx_, 0, 0, 0);
        EXPECT_EQ(read_packet(ctx_, &delivered), -1);
        EXPECT_EQ(delivered.size(), size_t{PACKET_BYTES} * static_cast<size_t>(c.packets_before));
        EXPECT_TRUE(is_pattern_from(TRACK_START, delivered));

        close();
        EXPECT_EQ(drive_->open_handles(), 0);
        EXPECT_EQ(drive_->closes(), 2);
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
    }
}

TEST_F(DriveFault, AReadFailingEveryNthTimeIsRetriedAtTheSameSectors)
{
    for (uint64_t every : {2, 3, 7}) {
        SCOPED_TRACE("every " + std::to_string(every) + "th read fails");
        open_track();
        fail_reads([every](uint64_t n) { return n % every == 0; });
        std::vector<uint8_t> delivered;
        int packets = 0;
        uint64_t request = 0;
        while (packets < TRACK_PACKETS && request < 2000) {
            ++request;
            int result = read_packet(ctx_, &delivered);
            ASSERT_EQ(result, request % every == 0 ? -1 : FULL) << "request " << request;
            packets += result == FULL;
        }
        EXPECT_EQ(read_packet(ctx_, &delivered), AVERROR_IO);
        EXPECT_EQ(delivered.size(),
                  size_t{cda_test::delivered_sectors(TRACK_SECTORS)} * SECTOR_BYTES);
        EXPECT_TRUE(is_pattern_from(TRACK_START, delivered));

        // The device was asked again for the sectors that failed, and each success moved on
        // by one packet.
        auto reads = raw_reads();
        reads.erase(reads.begin(), reads.begin() + static_cast<long>(reads_before_));
        ASSERT_EQ(reads.size(), request);
        uint64_t expected_offset = uint64_t{TRACK_START} * 2048;
        for (size_t i = 0; i < reads.size(); ++i) {
            ASSERT_EQ(reads[i].disk_offset, expected_offset) << "read " << i + 1;
            if ((i + 1) % every != 0)
                expected_offset += 4 * 2048;
        }
        close();
        EXPECT_EQ(drive_->open_handles(), 0);
    }
}

TEST_F(DriveFault, ADriveThatRecoversDeliversTheWholeTrack)
{
    struct Case {
        const char *name;
        uint64_t first_failure;  // the read after the header's that fails first
        uint64_t failures;
    } const cases[] = {
        {"the first read fails once", 1, 1},
        {"the first three reads fail", 1, 3},
        {"fifty reads fail from the first", 1, 50},
        {"five reads fail in mid-track", 20, 5},
        {"the last read fails twice", uint64_t{TRACK_PACKETS}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open_track();
        fail_reads(
            [c](uint64_t n) { return n >= c.first_failure && n < c.first_failure + c.failures; });
        std::vector<uint8_t> delivered;
        uint64_t failed = 0;
        for (int request = 0; request < 2000; ++request) {
            int result = read_packet(ctx_, &delivered);
            ASSERT_TRUE(result == FULL || result == -1 || result == AVERROR_IO) << result;
            if (result == AVERROR_IO)
                break;
            failed += result == -1;
        }
        EXPECT_EQ(failed, c.failures);
        EXPECT_EQ(delivered.size(),
                  size_t{cda_test::delivered_sectors(TRACK_SECTORS)} * SECTOR_BYTES);
        EXPECT_TRUE(is_pattern_from(TRACK_START, delivered));
        close();
        EXPECT_EQ(drive_->closes(), 2);
    }
}

// A drive that reports fewer bytes than it was asked for: the packet is as long as the
// report, and the next one starts where the full request ended.
TEST_F(DriveFault, AShortTransferGivesAShortPacketAndTheNextStartsAfterTheFullRequest)
{
    for (uint32_t reported : {FULL / 2, FULL - 1, 1}) {
        SCOPED_TRACE(std::to_string(reported) + " bytes reported");
        open_track();
        drive_->short_transfers([reported](uint32_t) { return reported; });
        for (int p = 0; p < TRACK_PACKETS; ++p) {
            std::vector<uint8_t> delivered;
            ASSERT_EQ(read_packet(ctx_, &delivered), static_cast<int>(reported)) << "packet " << p;
            ASSERT_TRUE(is_pattern_from(TRACK_START + 4 * static_cast<uint32_t>(p), delivered))
                << "packet " << p;
        }
        EXPECT_EQ(read_packet(ctx_), AVERROR_IO);
        close();
        EXPECT_EQ(drive_->closes(), 2);
    }
}

// An empty transfer cannot be told from the end of the track: the host is told the track
// ended, although the reader has moved on and a host that asks again gets no data either
// until the true end, where the device is closed.
TEST_F(DriveFault, AnEmptyTransferReadsAsTheEnd)
{
    open_track();
    drive_->short_transfers([](uint32_t) { return 0u; });
    for (int request = 0; request < TRACK_PACKETS + 20; ++request)
        ASSERT_EQ(read_packet(ctx_), AVERROR_IO) << "request " << request;
    EXPECT_EQ(raw_reads().size(), reads_before_ + size_t{TRACK_PACKETS});
    EXPECT_EQ(drive_->open_handles(), 0);
}

}  // namespace
