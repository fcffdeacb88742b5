// A drive over a cdrdao table of contents (.toc), read as cdrdao writes it: raw audio
// files big-endian unless SWAP, files named .wav as WAVE, several files and pieces of
// files a track, SILENCE, PREGAP and START; a data track of 2,048-byte (or other cooked)
// sectors takes its place on the disc, but its sectors are not read as audio.
// Every `error` and `notes` pointer may be null (failure.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// None, with a reason in *error (the table's line where one is to blame), when the table
// or its files cannot be read or it asks for what this drive does not serve.
std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error);
// The same, with what the reader found worth telling though the table opened added to
// *notes.
std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error,
                                          std::vector<std::string> *notes);

}  // namespace cda_platform
