#include "wav_header.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"

namespace cda_play {

using cda_platform::put_le16;
using cda_platform::put_le32;

std::vector<uint8_t> wav_info_chunk(const track_tags &tags)
{
    std::vector<uint8_t> chunk;
    for (auto [id, text] : {std::pair{"INAM", &tags.title},
                            {"IART", &tags.performer},
                            {"IPRD", &tags.album},
                            {"ITRK", &tags.track},
                            {"ISRC", &tags.isrc},
                            {"IGNR", &tags.genre},
                            {"ICRD", &tags.date}}) {
        if (text->empty())
            continue;
        // The text and its NUL, padded to an even size as every chunk is.
        auto size = static_cast<uint32_t>(text->size() + 1);
        size_t at = chunk.size();
        chunk.resize(at + 8 + size + (size & 1));
        std::memcpy(&chunk[at], id, 4);
        put_le32(&chunk[at + 4], size);
        std::memcpy(&chunk[at + 8], text->data(), text->size());
    }
    if (chunk.empty())
        return chunk;
    std::vector<uint8_t> list(12);
    std::memcpy(list.data(), "LIST", 4);
    put_le32(&list[4], static_cast<uint32_t>(chunk.size() + 4));
    std::memcpy(&list[8], "INFO", 4);
    list.insert(list.end(), chunk.begin(), chunk.end());
    return list;
}

std::vector<uint8_t> wav_header(uint16_t channels, uint32_t sample_rate, uint32_t data_bytes,
                                const std::vector<uint8_t> &info_chunk)
{
    auto extra = static_cast<uint32_t>(info_chunk.size());
    std::vector<uint8_t> h(WAV_HEADER_BYTES + extra);
    uint8_t *p = h.data();
    uint32_t block_align = channels * 2u;
    std::memcpy(p, "RIFF", 4);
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
    p += extra;
    std::memcpy(p + 36, "data", 4);
    put_le32(p + 40, data_bytes);
    return h;
}

}  // namespace cda_play
