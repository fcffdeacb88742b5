// Streaming a whole disc through the demuxer from an in-memory drive, beside a plain copy
// of the same bytes; and the detection beside one libdca call a window, on blocks without
// a header: silence and random bytes, where every window is tried.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cda_demux.h"
#include "device_layer.h"
#include "dts_detect.h"
#include "dts_plain_scan.h"
#include "host_test_hooks.h"
#include "memory_drive.h"
#include "streaming.h"

namespace {

// 74 minutes × 4,500 frames a minute is 333,000 sectors, so each of the ten tracks gets 33,300
// with no remainder.
constexpr uint32_t DISC_SECTORS = 74 * FRAMES_PER_MINUTE;
constexpr int TRACKS = 10;

std::shared_ptr<cda_platform::memory_drive> disc()
{
    // Built on the first call and shared afterwards; the benchmark's mount makes that call, so
    // building the image stays out of the timings.
    static auto drive =
        cda_platform::make_pattern_disc(std::vector<uint32_t>(TRACKS, DISC_SECTORS / TRACKS));
    return drive;
}

uint64_t stream_disc()
{
    uint64_t bytes = 0;
    for (int t = 1; t <= TRACKS; ++t) {
        // The zero is needed: the track number is read from the two characters before the dot, and
        // "k1" would give 0, no track.
        std::string name =
            "D:\\Track" + std::string(t < 10 ? "0" : "") + std::to_string(t) + ".cda";
        bytes += cda_bench::stream_track(name.c_str());
    }
    return bytes;
}

void copy_disc(const std::vector<uint8_t> &image, uint64_t bytes)
{
    static std::vector<uint8_t> packet(PACKET_BYTES);
    // Only whole packets are copied; a shorter tail is left out.
    for (uint64_t at = 0; at + PACKET_BYTES <= bytes; at += PACKET_BYTES) {
        std::memcpy(packet.data(), image.data() + at, PACKET_BYTES);
        // Nothing reads the packet, so without this the compiler could drop the copy.
        benchmark::ClobberMemory();
    }
}

void BM_StreamDiscBesideMemcpy(benchmark::State &state)
{
    host_reset_registrations();
    av_register_input_format(&cda_demuxer);
    cda_platform::mount('D', disc());
    double demux = 0, copy = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        disc()->clear_calls();
        bytes = stream_disc();
        demux += cda_bench::seconds_since(t);
        t = std::chrono::steady_clock::now();
        // Takes the byte count just streamed, so both halves move the same amount, but for that
        // tail.
        copy_disc(disc()->image(), bytes);
        copy += cda_bench::seconds_since(t);
    }
    // This rate is over the whole iteration, streaming and copy together; the counters below give
    // each half's seconds per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["demux_s"] = demux / state.iterations();
    state.counters["memcpy_s"] = copy / state.iterations();
    state.counters["ratio"] = demux / copy;
    cda_platform::unmount_all();
}
BENCHMARK(BM_StreamDiscBesideMemcpy)->Unit(benchmark::kMillisecond)->Iterations(5);

std::vector<uint8_t> probe_block(bool random)
{
    // Zero-filled, which is already the silent block.
    std::vector<uint8_t> block(PROBE_BYTES);
    if (random) {
        // A fixed seed, so both detectors scan the same bytes in every run.
        std::mt19937 gen(20070601);
        for (uint8_t &b : block)
            b = static_cast<uint8_t>(gen());
    }
    return block;
}

template <bool (*Scan)(const uint8_t *, size_t)>
void BM_Detect(benchmark::State &state)
{
    std::vector<uint8_t> block = probe_block(state.range(0) != 0);
    bool dts = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(dts = Scan(block.data(), block.size()));
    // The label carries the last verdict, so differing answers from the two detectors show up
    // beside their times.
    state.SetLabel(std::string(state.range(0) ? "random bytes" : "silence") + (dts ? ", dts" : ""));
}
BENCHMARK_TEMPLATE(BM_Detect, cda_detect_dts)
    ->ArgName("random")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Detect, cda_detect_dts_plain)
    ->ArgName("random")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
