/*
 * Builds the bytes that precede the samples of a WAV file. wav_tag_chunks() wraps the names in an
 * ID3 chunk, and wav_header() places that chunk between the format and the data, so a caller
 * passes the result of the first to the second.
 */
#include "wav_header.h"

#include <algorithm>
#include <cstring>

#include "id3_tag.h"
#include "little_endian.h"

namespace cda_play {

using cda_platform::put_le16;
using cda_platform::put_le32;

namespace {

// `id`, its size and `body`, padded to an even size as every chunk is.
void add_chunk(std::vector<uint8_t> *chunks, const char *id, const uint8_t *body, size_t size)
{
    size_t at = chunks->size();
    chunks->resize(at + 8 + size + (size & 1));
    std::memcpy(&(*chunks)[at], id, 4);
    // The size leaves out the pad byte: a 5-byte body is stored as 5 but takes 8 + 5 + 1 bytes.
    put_le32(&(*chunks)[at + 4], static_cast<uint32_t>(size));
    if (size)
        std::memcpy(&(*chunks)[at + 8], body, size);
}

}  // namespace

std::vector<uint8_t> wav_tag_chunks(const track_tags &tags)
{
    if (!tags.has_names())
        return {};
    std::vector<uint8_t> chunk, id3 = id3v2_tag(tags);
    if (!id3.empty())
        add_chunk(&chunk, "id3 ", id3.data(), id3.size());
    return chunk;
}

std::vector<uint8_t> wav_header(uint16_t channels, uint32_t sample_rate, uint32_t data_bytes,
                                const std::vector<uint8_t> &info_chunk)
{
    auto extra = static_cast<uint32_t>(info_chunk.size());
    std::vector<uint8_t> h(WAV_HEADER_BYTES + extra);
    uint8_t *p = h.data();
    uint32_t block_align = channels * 2u;
    std::memcpy(p, "RIFF", 4);
    // Counts what follows these first 8 bytes: with no extra chunk and 1000 data bytes, 36 + 0 +
    // 1000 = 1036.
    put_le32(p + 4, WAV_HEADER_BYTES - 8 + extra + data_bytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put_le32(p + 16, 16);
    put_le16(p + 20, 1);  // PCM
    put_le16(p + 22, channels);
    put_le32(p + 24, sample_rate);
    put_le32(p + 28, sample_rate * block_align);
    put_le16(p + 32, block_align);
    put_le16(p + 34, 16);
    std::copy(info_chunk.begin(), info_chunk.end(), p + 36);
    // Moves the base past the extra chunk, so the offsets 36 and 40 below hold with or without
    // one.
    p += extra;
    std::memcpy(p + 36, "data", 4);
    put_le32(p + 40, data_bytes);
    return h;
}

}  // namespace cda_play
