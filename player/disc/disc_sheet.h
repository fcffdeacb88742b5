// DIR/disc.cue of --rip-all: the rips as a disc again, one WAVE file a track, with the
// names, ISRCs and catalog number the disc's image gave.
#pragma once

#include <string>

#include "disc.h"

namespace cda_play {

// The sheet of the disc's audio tracks, each in the file `trackNN.wav` beside it.
std::string disc_sheet(const disc_contents &disc);

}  // namespace cda_play
