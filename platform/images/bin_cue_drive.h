// A drive over a cue sheet: its FILE lines are the data, BINARY (little-endian samples)
// and MOTOROLA (big-endian) raw sectors, WAVE, AIFF and FLAC files where the build reads
// them; PREGAP and POSTGAP are generated silence. Portable C++ and stdio, and libsndfile.
// Every `error` and `notes` pointer may be null (failure.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// None, with a reason in *error (the sheet's line where one is to blame), when the sheet
// or its files cannot be read or the sheet asks for what this drive does not serve.
std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error);
// The same, with what the reader found worth telling though the sheet opened (a file read
// in place of one that is not there, a file that ends inside a sector) added to *notes.
std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error,
                                       std::vector<std::string> *notes);

}  // namespace cda_platform
