// The DTS detection on any block of bytes: it stays inside the block, leaves it as it was
// and gives the same answer every time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dts_detect.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::copy(data, data + size, bytes.get());

    bool dts = cda_detect_dts(bytes.get(), size);
    FUZZ_CHECK(std::memcmp(bytes.get(), data, size) == 0);
    FUZZ_CHECK(cda_detect_dts(bytes.get(), size) == dts);
    return 0;
}
