// The check that no output overwrites what the disc is read from.
#pragma once

#include <string>
#include <vector>

namespace cda_play {

// Refuses an output that is one of the files the disc in drive `letter` is read from (its
// image's sheet, a file the sheet names, the device), by any path or link: the same file
// by device and inode. "-" is standard output.
bool outputs_apart(char letter, const std::vector<std::string> &outputs, std::string *error);

}  // namespace cda_play
