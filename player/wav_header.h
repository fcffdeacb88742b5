// The 44-byte header of a RIFF WAVE file of 16-bit PCM samples.
#pragma once

#include <array>
#include <cstdint>

namespace cda_play {

constexpr uint32_t WAV_HEADER_BYTES = 44;
// The largest data chunk a WAV file's 32-bit sizes can describe.
constexpr uint64_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFull - (WAV_HEADER_BYTES - 8);

std::array<uint8_t, WAV_HEADER_BYTES> wav_header(uint16_t channels, uint32_t sample_rate,
                                                 uint32_t data_bytes);

}  // namespace cda_play
