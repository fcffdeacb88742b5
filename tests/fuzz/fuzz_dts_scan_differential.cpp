// The detection against one libdca call a window, on blocks made to sit on the edge of its
// look at the bytes: random or uniform blocks with DTS frame headers planted in any form,
// headers with a byte or a bit off, and sync words with nothing after them. Both scans must
// give the same answer and leave the block as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "dts_detect.h"
#include "dts_plain_scan.h"
#include "fuzz_check.h"

namespace {

// Most blocks are short, so that the plain scan leaves time for many; some are as long as
// the demuxer's.
constexpr size_t MAX_SHORT_BLOCK = 1024;
constexpr size_t PROBE_BLOCK = 8 * 2352;
constexpr int MAX_PLANTS = 4;

enum class fill { zeros, random, constant, input, kMaxValue = input };
enum class form { be16, le16, be14, le14, kMaxValue = le14 };
enum class plant { header, header_byte_off, header_bit_off, sync_alone, kMaxValue = sync_alone };

// A frame header's bits as a 16-bit big-endian stream: the sync word, then its fields as
// the input gives them (valid ones and any others).
std::vector<uint8_t> header_bits(FuzzedDataProvider &in)
{
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = acc << 1 | (value >> i & 1);
            if (++bits == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    };
    put(0x7FFE8001, 32);
    // A normal frame without a deficit, as libdca's test of the 14-bit sync needs; or any.
    bool normal = in.ConsumeBool();
    put(normal ? 1 : in.ConsumeIntegral<uint32_t>(), 1);
    put(normal ? 31 : in.ConsumeIntegral<uint32_t>(), 5);
    // CRC flag, blocks, frame bytes, channels, rate, bit rate, five flags, LFE.
    for (int n : {1, 7, 14, 6, 4, 5, 10, 2})
        put(in.ConsumeIntegral<uint32_t>(), n);
    put(in.ConsumeIntegral<uint32_t>(), 32);  // what follows the header
    while (bits != 0)
        put(0, 1);
    return out;
}

// The stream in `f`: 16-bit words as they are or byte-swapped; 14-bit words carrying 14
// bits each, sign-extended into their top two bits, big- or little-endian.
std::vector<uint8_t> in_form(const std::vector<uint8_t> &be16, form f)
{
    std::vector<uint8_t> out;
    if (f == form::be16 || f == form::le16) {
        out = be16;
        if (f == form::le16)
            for (size_t i = 0; i + 1 < out.size(); i += 2)
                std::swap(out[i], out[i + 1]);
        return out;
    }
    size_t total = be16.size() * 8;
    for (size_t bit = 0; bit < total; bit += 14) {
        uint32_t word = 0;
        for (size_t i = 0; i < 14; ++i) {
            size_t b = bit + i;
            uint32_t v = b < total ? be16[b / 8] >> (7 - b % 8) & 1 : 0;
            word = word << 1 | v;
        }
        if (word & 0x2000)
            word |= 0xC000;
        uint8_t hi = static_cast<uint8_t>(word >> 8), lo = static_cast<uint8_t>(word);
        out.push_back(f == form::be14 ? hi : lo);
        out.push_back(f == form::be14 ? lo : hi);
    }
    return out;
}

std::vector<uint8_t> planted(FuzzedDataProvider &in)
{
    plant kind = in.ConsumeEnum<plant>();
    form f = in.ConsumeEnum<form>();
    std::vector<uint8_t> bytes = in_form(header_bits(in), f);
    switch (kind) {
    case plant::header:
        break;
    case plant::header_byte_off:
        // One of the bytes the look at the bytes tests, or the header's next ones.
        bytes[in.ConsumeIntegralInRange<size_t>(0, 7)] = in.ConsumeIntegral<uint8_t>();
        break;
    case plant::header_bit_off:
        bytes[in.ConsumeIntegralInRange<size_t>(0, 7)] ^=
            static_cast<uint8_t>(1 << in.ConsumeIntegralInRange(0, 7));
        break;
    case plant::sync_alone:
        bytes.resize(f == form::be16 || f == form::le16 ? 4 : 6);
        break;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t length = in.ConsumeIntegralInRange(0, 63) == 0
                        ? PROBE_BLOCK
                        : in.ConsumeIntegralInRange<size_t>(0, MAX_SHORT_BLOCK);
    // On the heap at its exact length, so that a read past it shows.
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
    switch (in.ConsumeEnum<fill>()) {
    case fill::zeros:
        std::memset(block.get(), 0, length);
        break;
    case fill::random: {
        std::minstd_rand gen(in.ConsumeIntegral<uint32_t>());
        for (size_t i = 0; i < length; ++i)
            block[i] = static_cast<uint8_t>(gen() >> 8);
        break;
    }
    case fill::constant:
        std::memset(block.get(), in.ConsumeIntegral<uint8_t>(), length);
        break;
    case fill::input: {
        std::vector<uint8_t> bytes =
            in.ConsumeBytes<uint8_t>(std::min(length, in.remaining_bytes() / 2));
        for (size_t i = 0; i < length; ++i)
            block[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
        break;
    }
    }
    int plants = in.ConsumeIntegralInRange(0, MAX_PLANTS);
    for (int p = 0; p < plants && length > 0; ++p) {
        std::vector<uint8_t> bytes = planted(in);
        // Anywhere, the examined range's last windows and the block's tail included.
        size_t at = in.ConsumeIntegralInRange<size_t>(0, length - 1);
        std::copy(bytes.begin(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), length - at)),
                  block.get() + at);
    }

    std::vector<uint8_t> before(block.get(), block.get() + length);
    bool plain = cda_detect_dts_plain(block.get(), length);
    FUZZ_CHECK(cda_detect_dts(block.get(), length) == plain);
    FUZZ_CHECK(std::equal(before.begin(), before.end(), block.get()));
    return 0;
}
