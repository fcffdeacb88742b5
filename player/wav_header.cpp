/*
 * Fills in the header in memory at fixed offsets, numbers in little-endian order, and leaves
 * writing it to the caller.
 */
#include "wav_header.h"

#include <cstring>

#include "little_endian.h"

namespace cda_play {

using cda_platform::put_le16;
using cda_platform::put_le32;

std::array<uint8_t, WAV_HEADER_BYTES> wav_header(uint16_t channels, uint32_t sample_rate,
                                                 uint32_t data_bytes)
{
    std::array<uint8_t, WAV_HEADER_BYTES> h{};
    uint8_t *p = h.data();
    uint32_t block_align = channels * 2u;
    std::memcpy(p, "RIFF", 4);
    // Counts the bytes after this field, 36 plus the data; data_bytes above WAV_MAX_DATA_BYTES
    // would wrap past 32 bits.
    put_le32(p + 4, WAV_HEADER_BYTES - 8 + data_bytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put_le32(p + 16, 16);
    put_le16(p + 20, 1);  // PCM
    put_le16(p + 22, channels);
    put_le32(p + 24, sample_rate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 4 = 176400.
    put_le32(p + 28, sample_rate * block_align);
    put_le16(p + 32, block_align);
    put_le16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    put_le32(p + 40, data_bytes);
    return h;
}

}  // namespace cda_play
