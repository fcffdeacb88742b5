// Tells a DTS track from plain audio by its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t DTS_HEADER_BYTES = 14;
// The block's last bytes are not examined: a header there could not be followed far
// enough to matter, and the scan has always stopped short of them.
constexpr size_t DTS_TAIL_BYTES = 40;

// True when libdca accepts a DTS frame header that starts at some offset of the block's
// first length - 40 bytes (the header wholly inside them).
bool cda_detect_dts(const uint8_t *bytes, size_t length);
