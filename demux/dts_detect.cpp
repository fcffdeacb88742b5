#include "dts_detect.h"

#include <cstring>

extern "C" {
#include <dca.h>
}

namespace {

// dca_syncinfo returns 0 without reading a header unless the window begins with one of
// these (libdca 0.0.7, parse.c): the sync word in 14-bit words, little- and big-endian,
// with the six bits of the sync extension libdca tests, then in 16-bit words. Windows
// without them are not worth a call.
bool may_begin_header(const uint8_t *b)
{
    switch (b[0]) {
    case 0xFF:
        return b[1] == 0x1F && b[2] == 0x00 && b[3] == 0xE8 && (b[4] & 0xF0) == 0xF0 &&
               b[5] == 0x07;
    case 0x1F:
        return b[1] == 0xFF && b[2] == 0xE8 && b[3] == 0x00 && b[4] == 0x07 &&
               (b[5] & 0xF0) == 0xF0;
    case 0xFE:
        return b[1] == 0x7F && b[2] == 0x01 && b[3] == 0x80;
    case 0x7F:
        return b[1] == 0xFE && b[2] == 0x80 && b[3] == 0x01;
    default:
        return false;
    }
}

constexpr uint64_t ONES = 0x0101010101010101;

// 0x80 in each byte of x that is 0, and maybe in a byte just above one that is: a borrow
// can only add bytes, which is enough to rule bytes out.
inline uint64_t zero_bytes(uint64_t x)
{
    return (x - ONES) & ~x & (0x80 * ONES);
}

// 0x80 in each byte of the 8 at p that is one of the bytes every sync word begins with
// two of.
inline uint64_t sync_bytes(const uint8_t *p)
{
    uint64_t w = 0;
    for (int i = 7; i >= 0; --i)
        w = w << 8 | p[i];  // byte i in bits 8i to 8i + 7, whatever the machine's order
    return zero_bytes(w ^ (0xFF * ONES)) | zero_bytes(w ^ (0x1F * ONES)) |
           zero_bytes(w ^ (0xFE * ONES)) | zero_bytes(w ^ (0x7F * ONES));
}

// Whether some window from k to k + n - 1 (n a multiple of 8) may begin a header: its
// first two bytes both among those. Eight windows at a time and without a comparison, so
// that it stays cheap where every comparison is traced. Reads up to byte k + n + 7.
bool may_hold_header(const uint8_t *bytes, size_t k, size_t n)
{
    uint64_t any = 0;
    uint64_t here = sync_bytes(bytes + k);
    for (size_t i = k + 8; i <= k + n; i += 8) {
        uint64_t next = sync_bytes(bytes + i);
        // The byte after each one; after the last, the next word's first.
        any |= here & (here >> 8 | next << 56);
        here = next;
    }
    return any != 0;
}

constexpr size_t CHUNK = 64;

}  // namespace

bool cda_detect_dts(const uint8_t *bytes, size_t length)
{
    if (length < DTS_TAIL_BYTES + DTS_HEADER_BYTES)
        return false;
    size_t windows = length - DTS_TAIL_BYTES - DTS_HEADER_BYTES + 1;

    // The library's state is made for the first window that may begin a header: the
    // answers of dca_syncinfo depend on the window alone, and most blocks have none.
    dca_state_t *state = nullptr;
    // libdca reads its buffer in aligned 32-bit words, 16 bytes for a 14-bit header.
    alignas(4) uint8_t window[16] = {};
    bool found = false;
    for (size_t k = 0; k < windows && !found; ++k) {
        if (k % CHUNK == 0 && windows - k >= CHUNK && !may_hold_header(bytes, k, CHUNK)) {
            k += CHUNK - 1;
            continue;
        }
        if (!may_begin_header(bytes + k))
            continue;
        if (!state && !(state = dca_init(0)))
            return false;
        std::memcpy(window, bytes + k, DTS_HEADER_BYTES);
        int flags, sample_rate, bit_rate, frame_length;
        found = dca_syncinfo(state, window, &flags, &sample_rate, &bit_rate, &frame_length) != 0;
    }
    if (state)
        dca_free(state);
    return found;
}
