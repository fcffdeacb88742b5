// DIR/disc.cue of --rip-all: the rips as a disc again, one WAVE file a track, with the
// names, ISRCs, catalog number, flags and pregaps the disc's image gave.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "disc.h"

namespace cda_play {

// The sheet of the disc's audio tracks, each in the file `trackNN` + `extension` beside it
// (".wav", ".flac"). A value is written as it is, control bytes and all, but for what a
// sheet cannot carry inside one: a double quote becomes ' and a line break (or a NUL) a
// blank. Where the names would make the sheet outgrow cda_platform::SHEET_BYTES, the longest
// are cut to fit. What was changed goes to *notes, a line each.
std::string disc_sheet(const disc_contents &disc, const std::string &extension,
                       std::vector<std::string> *notes);

}  // namespace cda_play
