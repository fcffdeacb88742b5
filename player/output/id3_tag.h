// An ID3v2.4 tag of a track's names: UTF-8 text frames, which readers of WAV files take
// from its 'id3 ' chunk with their encoding declared (a LIST/INFO chunk declares none).
#pragma once

#include <cstdint>
#include <vector>

#include "track_tags.h"

namespace cda_play {

// TIT2, TPE1, TALB, TPE2, TCOM, TRCK ("2/12"), TSRC, TCON and TDRC, each where known;
// empty where none is.
std::vector<uint8_t> id3v2_tag(const track_tags &tags);

}  // namespace cda_play
