/*
 * Compares bytes in order and stops at the first difference, which differs_at turns into a failure
 * that names byte, sector and offset. The pointer forms do the work and the vector forms pass on
 * to them. The pattern check needs no expected buffer, as it computes each byte from its address
 * on the disc.
 */
#include "byte_check.h"

#include "memory_drive.h"

namespace cda_test {

namespace {

::testing::AssertionResult differs_at(size_t at, unsigned expected, unsigned actual)
{
    // The sector is counted from the start of the buffer: with sectors of 2,352 bytes, byte 5000
    // is sector 2, offset 296.
    return ::testing::AssertionFailure()
           << "byte " << at << " (sector " << at / cda_platform::SECTOR_BYTES << ", offset "
           << at % cda_platform::SECTOR_BYTES << ") is " << actual << ", not " << expected;
}

}  // namespace

::testing::AssertionResult same_bytes(const uint8_t *expected, size_t expected_size,
                                      const uint8_t *actual, size_t actual_size)
{
    // The shared length is compared first, so a wrong byte within it is reported ahead of a
    // difference in size.
    size_t common = expected_size < actual_size ? expected_size : actual_size;
    for (size_t i = 0; i < common; ++i)
        if (expected[i] != actual[i])
            return differs_at(i, expected[i], actual[i]);
    if (expected_size != actual_size)
        return ::testing::AssertionFailure()
               << actual_size << " bytes where " << expected_size << " were expected";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_bytes(const std::vector<uint8_t> &expected,
                                      const std::vector<uint8_t> &actual)
{
    return same_bytes(expected.data(), expected.size(), actual.data(), actual.size());
}

::testing::AssertionResult is_pattern_from(uint32_t first_lba, const uint8_t *bytes, size_t size)
{
    // The size need not be whole sectors, and no bytes at all pass.
    for (size_t i = 0; i < size; ++i) {
        uint32_t lba = first_lba + static_cast<uint32_t>(i / cda_platform::SECTOR_BYTES);
        uint32_t offset = static_cast<uint32_t>(i % cda_platform::SECTOR_BYTES);
        uint8_t expected = cda_platform::pattern_byte(lba, offset);
        if (bytes[i] != expected)
            return differs_at(i, expected, bytes[i]) << " of the image's sector " << lba;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_pattern_from(uint32_t first_lba, const std::vector<uint8_t> &bytes)
{
    return is_pattern_from(first_lba, bytes.data(), bytes.size());
}

}  // namespace cda_test
