// DIR/disc.cue of --rip-all: the rips as a disc again, one WAVE file a track, with the
// names, ISRCs and catalog number the disc's image gave.
#pragma once

#include <string>

#include "drives.h"

namespace cda_play {

// The sheet of the disc's audio tracks, each in the file `trackNN.wav` beside it.
std::string disc_sheet(const disc_contents &disc);

// Writes it to `path` as the rips are written (output_file.h): false with a reason.
bool write_disc_sheet(const std::string &path, const disc_contents &disc, std::string *error);

}  // namespace cda_play
