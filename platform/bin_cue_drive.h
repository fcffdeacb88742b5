// A drive over a cue sheet: its FILE lines are the data, BINARY (little-endian samples)
// and MOTOROLA (big-endian) raw sectors, WAVE, AIFF and FLAC files where the build reads
// them; PREGAP and POSTGAP are generated silence. Portable C++ and stdio, and libsndfile.
#pragma once

#include <memory>
#include <string>

#include "cd_drive.h"

namespace cda_platform {

// None, with a reason in *error (the sheet's line where one is to blame), when the sheet
// or its files cannot be read or the sheet asks for what this drive does not serve.
std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error);

}  // namespace cda_platform
