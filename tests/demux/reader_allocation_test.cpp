// A reader that cannot be created: the header gives -12 and leaves nothing behind.
#include <gtest/gtest.h>

#include <new>

#include "cda_demux.h"
#include "device_layer.h"
#include "host_test_hooks.h"
#include "memory_drive.h"

namespace {
int nothrow_countdown = 0;  // the allocation that fails: 1 the next, 2 the one after, ...
}

// The module allocates its readers with nothrow new; this one fails on demand.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (nothrow_countdown > 0 && --nothrow_countdown == 0)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

TEST(CdaReaderAllocation, AHeaderWithoutItsReaderFailsForLackOfMemory)
{
    host_reset_registrations();
    av_register_input_format(&cda_demuxer);
    auto drive = cda_platform::make_pattern_disc({1000, 2000});
    cda_platform::mount('D', drive);
    long live = host_live_allocations();
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "the probe reader" : "the playback reader");
        AVFormatContext *ctx = nullptr;
        nothrow_countdown = failing;
        EXPECT_EQ(av_open_input_file(&ctx, "D:\\Track02.cda", nullptr, 0, nullptr), AVERROR_NOMEM);
        nothrow_countdown = 0;
        EXPECT_EQ(ctx, nullptr);
        EXPECT_EQ(drive->open_handles(), 0);
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
        EXPECT_EQ(host_live_allocations(), live);
    }
    cda_platform::unmount_all();
}

}  // namespace
