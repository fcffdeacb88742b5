// Whether bytes are the ones expected; on failure, where the first one differs, in sectors.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cda_test {

// `actual` equals `expected`, byte for byte and in length.
::testing::AssertionResult same_bytes(const std::vector<uint8_t> &expected,
                                      const std::vector<uint8_t> &actual);
::testing::AssertionResult same_bytes(const uint8_t *expected, size_t expected_size,
                                      const uint8_t *actual, size_t actual_size);

// `bytes` are the sectors of the pattern disc from `first_lba` on, in order, none missing.
::testing::AssertionResult is_pattern_from(uint32_t first_lba, const uint8_t *bytes, size_t size);
::testing::AssertionResult is_pattern_from(uint32_t first_lba, const std::vector<uint8_t> &bytes);

}  // namespace cda_test
