// Where a DTS frame begins and how long it is, in each of the four forms a stream takes:
// what the host's "dca" parser splits by and its decoder checks.
#pragma once

#include <cstdint>

namespace host_dca {

enum class form { none, be16, le16, be14, le14 };

// The bytes of a header that give the frame's length: 60 bits of the stream, in 14-bit
// words 10 bytes.
constexpr int LENGTH_BYTES = 10;
// libdca takes no frame shorter than this (its frame size field plus one).
constexpr int MIN_FRAME_FIELD = 96;

// The form whose sync word the bytes at p begin with, tested as libdca tests it; `n`
// bytes are there. none also when fewer bytes than the test needs are there.
inline form sync_form(const uint8_t *p, int n)
{
    if (n >= 4 && p[0] == 0x7F && p[1] == 0xFE && p[2] == 0x80 && p[3] == 0x01)
        return form::be16;
    if (n >= 4 && p[0] == 0xFE && p[1] == 0x7F && p[2] == 0x01 && p[3] == 0x80)
        return form::le16;
    if (n >= 6 && p[0] == 0x1F && p[1] == 0xFF && p[2] == 0xE8 && p[3] == 0x00 && p[4] == 0x07 &&
        (p[5] & 0xF0) == 0xF0)
        return form::be14;
    if (n >= 6 && p[0] == 0xFF && p[1] == 0x1F && p[2] == 0x00 && p[3] == 0xE8 &&
        (p[4] & 0xF0) == 0xF0 && p[5] == 0x07)
        return form::le14;
    return form::none;
}

// Whether the n bytes at p could still turn out to begin a sync word once more come.
inline bool may_begin_sync(const uint8_t *p, int n)
{
    static const uint8_t syncs[4][6] = {{0x7F, 0xFE, 0x80, 0x01},
                                        {0xFE, 0x7F, 0x01, 0x80},
                                        {0x1F, 0xFF, 0xE8, 0x00, 0x07, 0xF0},
                                        {0xFF, 0x1F, 0x00, 0xE8, 0xF0, 0x07}};
    static const uint8_t masks[4][6] = {{0xFF, 0xFF, 0xFF, 0xFF},
                                        {0xFF, 0xFF, 0xFF, 0xFF},
                                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0},
                                        {0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF}};
    for (int s = 0; s < 4; ++s) {
        bool match = true;
        for (int i = 0; i < n && i < 6 && match; ++i)
            match = (p[i] & masks[s][i]) == syncs[s][i];
        if (match)
            return true;
    }
    return false;
}

// The frame size field plus one (bits 46 to 59 of the stream), from a header in `f`.
inline int frame_field(const uint8_t *p, form f)
{
    uint64_t bits = 0;
    int have = 0;
    for (int w = 0; have < 60; ++w) {
        unsigned word = f == form::be16 || f == form::be14 ? unsigned{p[2 * w]} << 8 | p[2 * w + 1]
                                                           : unsigned{p[2 * w + 1]} << 8 | p[2 * w];
        int width = f == form::be16 || f == form::le16 ? 16 : 14;
        bits = bits << width | (word & ((1u << width) - 1));
        have += width;
    }
    return static_cast<int>(bits >> (have - 60) & 0x3FFF) + 1;
}

// The frame's bytes as they lie in the stream: in 14-bit words each frame fills whole
// words of its own.
inline int stream_bytes(int field, form f)
{
    return f == form::be16 || f == form::le16 ? field : (field * 8 + 13) / 14 * 2;
}

// What the frame starting at p (n bytes there) is: its length in the stream; 0 when no
// frame starts there; -1 when more bytes are needed to tell.
inline int frame_at(const uint8_t *p, int n)
{
    form f = sync_form(p, n);
    if (f == form::none)
        return may_begin_sync(p, n) && n < 6 ? -1 : 0;
    if (n < LENGTH_BYTES)
        return -1;
    int field = frame_field(p, f);
    return field < MIN_FRAME_FIELD ? 0 : stream_bytes(field, f);
}

}  // namespace host_dca
