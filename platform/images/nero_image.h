// The chunks at the end of a Nero image, checked before libcdio reads them. Its reader takes
// every offset, length and count in them on trust: a damaged image makes it read past the
// chunks, write past its table of 100 tracks, or read audio past the end of the file.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cda_platform {

enum class nero_image {
    absent,  // no Nero footer: not a Nero image
    readable,  // a footer and chunks that libcdio can read safely
    damaged,  // a footer whose chunks are not; the reason says what
};

// `tail` holds the last `tail_size` bytes of a file of `file_size` bytes: all of them, or
// the last NERO_TAIL_BYTES, the most that libcdio reads. Where `cd_text` is given, the
// packs of a readable image's CDTX chunk are placed in it (none where it has none).
constexpr size_t NERO_TAIL_BYTES = 4096;
nero_image check_nero_tail(const uint8_t *tail, size_t tail_size, uint64_t file_size,
                           std::string *error, std::vector<uint8_t> *cd_text = nullptr);

// The same for the file at `path`; a file that cannot be read has no footer.
nero_image check_nero_file(const std::string &path, std::string *error,
                           std::vector<uint8_t> *cd_text = nullptr);

}  // namespace cda_platform
