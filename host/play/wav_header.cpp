/*
 * Builds a WAV header for 16-bit PCM one byte at a time, so it comes out little-endian whatever
 * the host's byte order.
 */
#include "wav_header.h"

#include <cstring>

namespace cda_play {

namespace {

void put_le(uint8_t *at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<uint8_t, WAV_HEADER_BYTES> wav_header(uint16_t channels, uint32_t sample_rate,
                                                 uint32_t data_bytes)
{
    std::array<uint8_t, WAV_HEADER_BYTES> h{};
    uint8_t *p = h.data();
    // Two bytes a sample: stereo gives 4, and at 44,100 Hz that makes 176,400 bytes a second.
    uint32_t block_align = channels * 2u;
    std::memcpy(p, "RIFF", 4);
    // RIFF's size leaves out its own tag and size field, the first 8 bytes.
    put_le(p + 4, WAV_HEADER_BYTES - 8 + data_bytes, 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put_le(p + 16, 16, 4);
    put_le(p + 20, 1, 2);  // PCM
    put_le(p + 22, channels, 2);
    put_le(p + 24, sample_rate, 4);
    put_le(p + 28, sample_rate * block_align, 4);
    put_le(p + 32, block_align, 2);
    put_le(p + 34, 16, 2);
    std::memcpy(p + 36, "data", 4);
    put_le(p + 40, data_bytes, 4);
    return h;
}

}  // namespace cda_play
