// What the fault tests share: a track opened through the reference host as the host opens
// a track file, the bytes it delivered, and the accounting every test ends on (no handle
// and no block of the library's allocator left behind).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cda_demux.h"
#include "device_table.h"
#include "host.h"
#include "memory_drive.h"

namespace cda_faults {

// Every result av_read_packet may give for this format: a byte count of at most one
// packet, the end, or a device failure.
inline bool valid_packet_result(int result)
{
    return (result > 0 && result <= static_cast<int>(PACKET_BYTES)) || result == AVERROR_IO || result == -1;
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

// `bytes` are the sectors of the pattern disc from `first_lba` on, in order, none missing.
inline ::testing::AssertionResult is_pattern_from(uint32_t first_lba, const std::vector<uint8_t> &bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t lba = first_lba + static_cast<uint32_t>(i / cda_platform::SECTOR_BYTES);
        uint32_t offset = static_cast<uint32_t>(i % cda_platform::SECTOR_BYTES);
        if (bytes[i] != cda_platform::pattern_byte(lba, offset))
            return ::testing::AssertionFailure() << "byte " << i << " (sector " << lba << ", offset " << offset
                                                 << ") is not the image's";
    }
    return ::testing::AssertionSuccess();
}

// The sectors the module delivers of a track of `sectors`, reading 4 at a time from its
// start: a read at c is served while c + 290 <= the track's last sector.
constexpr uint32_t delivered_sectors(uint32_t sectors)
{
    return sectors < 291 ? 0 : 4 * ((sectors - 291) / 4) + 4;
}

// "D:\TrackNN.cda"
inline std::string track_path(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "D:\\Track%02d.cda", number);
    return name;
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

    int open(const std::string &name = "D:\\Track02.cda")
    {
        return av_open_input_file(&ctx_, name.c_str(), nullptr, 0, nullptr);
    }

    void close()
    {
        if (ctx_)
            av_close_input_file(ctx_);
        ctx_ = nullptr;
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

}  // namespace cda_faults
