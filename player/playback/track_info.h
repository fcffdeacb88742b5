// --info: what the module found of a track, one "key: value" a line.
#pragma once

#include <cstdio>
#include <string>

#include "track_input.h"
#include "track_tags.h"

namespace cda_play {

// The input's format, codec, channels, rate and length, and the track's names, onto `out`.
bool write_track_info(const track_input &in, const track_tags &tags, std::FILE *out,
                      std::string *error);

}  // namespace cda_play
