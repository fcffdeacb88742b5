// A track opened through the reference host as the host opens a track file, over a drive
// mounted as D:, and the accounting every such test ends on: no handle and no block of the
// library's allocator left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cda_demux.h"
#include "device_layer.h"
#include "host_test_hooks.h"
#include "memory_drive.h"
#include "track_path.h"
#include "track_reader.h"

namespace cda_test {

// Every result av_read_packet may give for this format: a byte count of at most one
// packet, the end, or a device failure.
inline bool valid_packet_result(int result)
{
    return (result > 0 && result <= static_cast<int>(PACKET_BYTES)) || result == AVERROR_IO ||
           result == -1;
}

// One av_read_packet; a packet's bytes are appended to `delivered` and the packet freed.
inline int read_packet(AVFormatContext *ctx, std::vector<uint8_t> *delivered = nullptr)
{
    AVPacket pkt;
    int result = av_read_packet(ctx, &pkt);
    if (result > 0) {
        if (delivered)
            delivered->insert(delivered->end(), pkt.data, pkt.data + result);
        av_free_packet(&pkt);
    }
    return result;
}

class HostTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_reset_registrations();
        av_register_input_format(&cda_demuxer);
        allocations_ = host_live_allocations();
    }

    void TearDown() override
    {
        close();
        cda_platform::unmount_all();
        EXPECT_EQ(host_live_allocations(), allocations_);
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
    }

    void mount(std::shared_ptr<cda_platform::memory_drive> drive)
    {
        drive_ = std::move(drive);
        cda_platform::mount('D', drive_);
    }

    int open(const std::string &name = track_path(2))
    {
        return av_open_input_file(&ctx_, name.c_str(), nullptr, 0, nullptr);
    }

    void close()
    {
        if (ctx_)
            av_close_input_file(ctx_);
        ctx_ = nullptr;
    }

    cda_track_reader *reader() const
    {
        return static_cast<cda_demux_context *>(ctx_->priv_data)->reader;
    }

    // The drive's raw reads so far.
    std::vector<cda_platform::raw_read_args> raw_reads() const
    {
        std::vector<cda_platform::raw_read_args> reads;
        for (const auto &call : drive_->calls())
            if (call.kind == cda_platform::drive_call::read_raw)
                reads.push_back(call.raw);
        return reads;
    }

    std::shared_ptr<cda_platform::memory_drive> drive_;
    AVFormatContext *ctx_ = nullptr;
    long allocations_ = 0;
};

}  // namespace cda_test
