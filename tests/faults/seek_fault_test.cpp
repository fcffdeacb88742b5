// Seeks to any time a host may pass, however absurd: the position is whole seconds from
// the track's start, kept in 32 bits, so far times wrap around the disc. Whatever the
// position, a read gives one of the format's codes and never leaves the disc's sectors.
#include <climits>

#include "byte_check.h"
#include "delivered_sectors.h"
#include "host_track.h"

namespace {

using cda_test::HostTrack;
using cda_test::is_pattern_from;
using cda_test::read_packet;

class SeekFault : public HostTrack {};

TEST_F(SeekFault, AnyTimeGivesTheFormatsCodesAndAWayBack)
{
    constexpr int FULL = static_cast<int>(PACKET_BYTES);
    struct Case {
        const char *name;
        int64_t timestamp_us;
        int result;  // of the read after the seek
        int64_t data_lba;  // where its bytes come from
        int result_back;  // of a read after seeking back to 0
    } const cases[] = {
        {"the last second that reads", 9000000, FULL, 1675, FULL},
        {"past the end, which closes the device", 14000000, AVERROR_IO, -1, -1},
        {"the largest time", INT64_MAX, AVERROR_IO, -1, -1},
        {"the smallest time", INT64_MIN, AVERROR_IO, -1, -1},
        {"within a second before the start, which truncates to 0", -999999, FULL, 1000, FULL},
        {"13 s before, into the first track", -13000000, FULL, 25, FULL},
        // 1000 - 14 * 75 wraps to just below 2^32: nothing is read, the device stays open.
        {"14 s before, before the disc", -14000000, AVERROR_IO, -1, FULL},
        {"2^32 sectors and 29 on, which wraps to 29", 57266231000000, FULL, 1029, FULL},
        {"75 sectors less, which wraps into the first track", 57266230000000, FULL, 954, FULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mount(cda_platform::make_pattern_disc({1000, 1000}));
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(av_seek_frame(ctx_, 0, c.timestamp_us, 0), 0);
        EXPECT_EQ(ctx_->streams[0]->cur_dts, c.timestamp_us);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(read_packet(ctx_, &bytes), c.result);
        if (c.data_lba >= 0) {
            EXPECT_TRUE(is_pattern_from(static_cast<uint32_t>(c.data_lba), bytes));
        }
        bytes.clear();
        ASSERT_EQ(av_seek_frame(ctx_, -1, 0, AVSEEK_FLAG_BACKWARD), 0);
        EXPECT_EQ(read_packet(ctx_, &bytes), c.result_back);
        if (c.result_back > 0) {
            EXPECT_TRUE(is_pattern_from(1000, bytes));
        }
        close();
        EXPECT_EQ(drive_->open_handles(), 0);
        EXPECT_EQ(drive_->closes(), 2);
    }
}

}  // namespace
