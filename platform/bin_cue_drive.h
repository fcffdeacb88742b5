// A drive over a cue sheet naming one BINARY file of raw 2,352-byte sectors: the disc
// images of builds without libcdio (Windows). Portable C++ and stdio only.
#pragma once

#include <memory>
#include <string>

#include "cd_drive.h"

namespace cda_platform {

// None, with a reason in *error, when the sheet or its file cannot be read or the sheet
// asks for what this drive does not serve (other file types, several files, gaps that are
// not in the file, sectors of another size).
std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error);

}  // namespace cda_platform
