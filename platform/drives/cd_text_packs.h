// A disc's CD-Text from its packs (READ TOC format 5 without the 4-byte header, or a Nero
// image's CDTX chunk), through libcdio's reader, for its first block (first language).
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc_text.h"

namespace cda_platform {

constexpr size_t CD_TEXT_PACK_BYTES = 18;

// The text of `size` bytes of packs for the tracks `first` to `last`; none where the packs
// are not whole or libcdio's reader turns them down. Codes are kept only where well formed
// (13-digit catalog, 12-character ISRC), as a sheet's are.
disc_text read_cd_text_packs(const uint8_t *packs, size_t size, int first, int last);

}  // namespace cda_platform
