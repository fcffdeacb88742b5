// Numbers as RIFF files hold them, whatever the machine's own order: the track files here,
// cda-play's WAV headers.
#pragma once

#include <cstdint>

namespace cda_platform {

inline void put_le16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t *p, uint32_t v)
{
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

}  // namespace cda_platform
