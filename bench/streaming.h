// What the benchmarks share: a track streamed through the reference host, and a clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace cda_bench {

// Opens a track file through the host and reads every packet: the bytes delivered.
uint64_t stream_track(const char *track_file);

double seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace cda_bench
