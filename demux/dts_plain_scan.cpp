/*
 * Slides a 14-byte window over the block one byte at a time and passes each to libdca on one
 * shared state, stopping at the first header accepted.
 */
#include "dts_plain_scan.h"

#include <cstring>

#include "dts_detect.h"

extern "C" {
#include <dca.h>
}

bool cda_detect_dts_plain(const uint8_t *bytes, size_t length)
{
    if (length < DTS_TAIL_BYTES + DTS_HEADER_BYTES)
        return false;
    size_t examined = length - DTS_TAIL_BYTES;

    dca_state_t *state = dca_init(0);
    if (!state)
        return false;
    alignas(4) uint8_t window[16] = {};
    bool found = false;
    // A 54-byte block leaves 14 examined: one window, at offset 0.
    for (size_t k = 0; k + DTS_HEADER_BYTES <= examined && !found; ++k) {
        std::memcpy(window, bytes + k, DTS_HEADER_BYTES);
        int flags, sample_rate, bit_rate, frame_length;
        found = dca_syncinfo(state, window, &flags, &sample_rate, &bit_rate, &frame_length) != 0;
    }
    dca_free(state);
    return found;
}
