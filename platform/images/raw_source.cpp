#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "failure.h"
#include "image_file.h"
#include "image_source.h"
#include "quoted_text.h"

namespace cda_platform {

namespace {

// Reads come in runs of a few sectors, one after another: stdio's default buffer (a few
// KiB) would cost a system call or more for each, and so would a seek, even to where the
// file already stands. One buffer of many sectors, and no seek while the reads follow on:
// 256 KiB, a system call for every 28 packets, small enough to stay in the processor's
// cache between the kernel's copy and the packet's (1 MiB cost more than it saved). Page-aligned:
// on some processors the kernel copies into a buffer that is not (malloc gives 16 bytes) several
// times slower.
constexpr size_t READ_BUFFER_BYTES = 1 << 18;
constexpr size_t PAGE_BYTES = 4096;

// Swaps the bytes of each 16-bit sample: whole words, in blocks of a fixed count that the
// compiler turns into vector shifts even at -O2 (a loop over single bytes stays scalar and
// cost a third of a big-endian rip).
void swap_byte_pairs(uint8_t *data, size_t bytes)
{
    constexpr size_t BLOCK_WORDS = 32;
    size_t i = 0;
    for (; i + BLOCK_WORDS * 2 <= bytes; i += BLOCK_WORDS * 2) {
        uint16_t words[BLOCK_WORDS];
        std::memcpy(words, data + i, sizeof words);
        for (uint16_t &w : words)
            w = static_cast<uint16_t>(w << 8 | w >> 8);
        std::memcpy(data + i, words, sizeof words);
    }
    for (; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

class raw_source : public image_source {
public:
    raw_source(unique_file file, std::unique_ptr<char[]> buffer, uint64_t offset, uint64_t samples,
               bool big_endian)
        : buffer_(std::move(buffer)), file_(std::move(file)), offset_(offset), samples_(samples),
          big_endian_(big_endian)
    {
    }

    uint64_t samples() const override { return samples_; }

    bool read(uint64_t first, uint64_t count, uint8_t *out) override
    {
        uint64_t at = offset_ + first * SAMPLE_BYTES;
        size_t bytes = static_cast<size_t>(count * SAMPLE_BYTES);
        if ((at != position_ && !seek_file(file_.get(), at)) ||
            std::fread(out, 1, bytes, file_.get()) != bytes) {
            position_ = UNKNOWN;
            return false;
        }
        position_ = at + bytes;
        if (big_endian_)
            swap_byte_pairs(out, bytes);
        return true;
    }

private:
    std::unique_ptr<char[]> buffer_;  // the stream's: declared first, so freed after it is closed
    unique_file file_;
    const uint64_t offset_;
    const uint64_t samples_;
    const bool big_endian_;
    static constexpr uint64_t UNKNOWN = ~uint64_t{0};
    uint64_t position_ = UNKNOWN;  // where the stream stands
};

}  // namespace

std::unique_ptr<image_source> open_raw_source(image_file file, const std::string &path,
                                              uint64_t offset, bool big_endian, std::string *error)
{
    // Before any other use of the stream, as setvbuf must be; should it fail, stdio keeps its own.
    // Not zeroed: stdio fills it, and clearing 256 KiB was a tenth of a listing's start.
    std::unique_ptr<char[]> buffer(new char[READ_BUFFER_BYTES + PAGE_BYTES]);
    void *page = buffer.get();
    size_t room = READ_BUFFER_BYTES + PAGE_BYTES;
    std::setvbuf(file.stream.get(),
                 static_cast<char *>(std::align(PAGE_BYTES, READ_BUFFER_BYTES, page, room)), _IOFBF,
                 READ_BUFFER_BYTES);
    if (offset > file.size) {
        fail(error, quoted_text(path) + " holds " + std::to_string(file.size) +
                        " bytes, fewer than the offset " + std::to_string(offset));
        return nullptr;
    }
    uint64_t samples = (file.size - offset) / SAMPLE_BYTES;
    return std::make_unique<raw_source>(std::move(file.stream), std::move(buffer), offset, samples,
                                        big_endian);
}

}  // namespace cda_platform
