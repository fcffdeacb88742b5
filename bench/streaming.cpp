/*
 * Streams one track through the host's open, read and close calls, adding up packet sizes, and
 * gives the benchmarks their elapsed seconds.
 */
#include "streaming.h"

#include <benchmark/benchmark.h>

#include "host.h"

namespace cda_bench {

uint64_t stream_track(const char *track_file)
{
    AVFormatContext *ctx = nullptr;
    if (av_open_input_file(&ctx, track_file, nullptr, 0, nullptr) != 0)
        return 0;
    uint64_t bytes = 0;
    AVPacket pkt;
    while (av_read_packet(ctx, &pkt) > 0) {
        bytes += pkt.size;
        benchmark::DoNotOptimize(pkt.data[0]);
        // Each packet is released before the next read reuses the structure.
        av_free_packet(&pkt);
    }
    av_close_input_file(ctx);
    return bytes;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace cda_bench
