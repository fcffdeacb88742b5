// The detection as one libdca call for every window, with no look at the bytes first:
// the answer cda_detect_dts must give, for tests and benchmarks. Not part of the module.
#pragma once

#include <cstddef>
#include <cstdint>

bool cda_detect_dts_plain(const uint8_t *bytes, size_t length);
