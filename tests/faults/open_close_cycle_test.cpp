// A host that opens and closes tracks for as long as it runs: every handle the module opens
// is closed exactly once, and every block it takes from the library goes back, whichever
// way a track was left (in mid-track, at its end, after a failure).
#include "byte_check.h"
#include "delivered_sectors.h"
#include "host_track.h"

namespace {

using cda_test::HostTrack;
using cda_test::read_packet;

class OpenCloseCycles : public HostTrack {};

TEST_F(OpenCloseCycles, AThousandCyclesLeaveNothingBehind)
{
    // Track 2 holds 300 sectors: three packets, then the end.
    mount(cda_platform::make_pattern_disc({1000, 300}));
    const int full = static_cast<int>(PACKET_BYTES);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_EQ(open(), 0);
        switch (cycle % 4) {
        case 0:  // left in mid-track
            ASSERT_EQ(read_packet(ctx_), full);
            ASSERT_EQ(read_packet(ctx_), full);
            break;
        case 1:  // read to the end, which closes the device early
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(read_packet(ctx_), full);
            ASSERT_EQ(read_packet(ctx_), AVERROR_IO);
            ASSERT_EQ(read_packet(ctx_), AVERROR_IO);
            break;
        case 2:  // a device failure
            drive_->fail_reads([](uint64_t, const cda_platform::raw_read_args &) { return true; });
            ASSERT_EQ(read_packet(ctx_), -1);
            drive_->fail_reads(nullptr);
            ASSERT_EQ(read_packet(ctx_), full);
            break;
        case 3:  // a packet the library could not allocate, then a seek
            host_fail_packet_allocations(1);
            ASSERT_EQ(read_packet(ctx_), AVERROR_IO);
            ASSERT_EQ(av_seek_frame(ctx_, 0, 0, 0), 0);
            ASSERT_EQ(read_packet(ctx_), full);
            break;
        }
        close();
        // The header's look at the first sectors and playback: one handle each.
        ASSERT_EQ(drive_->open_handles(), 0);
        ASSERT_EQ(drive_->closes(), 2 * (cycle + 1));
        ASSERT_EQ(cda_platform::open_handle_count(), 0);
        ASSERT_EQ(host_live_allocations(), allocations_);
    }
}

}  // namespace
