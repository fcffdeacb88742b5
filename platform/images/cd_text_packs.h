// A disc's CD-Text from its packs (READ TOC format 5 without the 4-byte header, a Nero
// image's CDTX chunk, a file a cue sheet names in CDTEXTFILE), through libcdio's reader,
// for its first block (first language). Builds without libcdio (Windows) read none.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cd_da.h"
#include "disc_text.h"

namespace cda_platform {

// The text of `size` bytes of packs for the tracks `first` to `last`; none where the packs
// are not whole or libcdio's reader turns them down. Codes are kept only where well formed
// (13-digit catalog, 12-character ISRC), as a sheet's are.
disc_text read_cd_text_packs(const uint8_t *packs, size_t size, int first, int last);

// The most bytes of such a file: READ TOC format 5's 4-byte header, 8 blocks of 256 packs,
// and a NUL byte some writers end the file with.
constexpr uint64_t CD_TEXT_FILE_BYTES =
    CD_TEXT_HEADER_BYTES + uint64_t{CD_TEXT_MAX_PACKS} * CD_TEXT_PACK_BYTES + 1;

// The text of the file at `path` (a regular file): the answer to READ TOC format 5, its
// header included, or the packs alone, either with a NUL byte after them or not, into
// *text. False, with the reason, where it cannot be read or libcdio's reader takes none of it.
bool read_cd_text_file(const std::string &path, int first, int last, disc_text *text,
                       std::string *error);

}  // namespace cda_platform
