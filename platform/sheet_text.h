// What the readers of cue sheets and cdrdao tables share: the sheet's lines, words
// compared without case, times as mm:ss:ff, and the files a sheet names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cda_platform {

// The lines of a text file of at most 1 MiB, a byte-order mark and CRs taken off. False,
// with a reason, when it cannot be read or is larger.
bool read_sheet_lines(const std::string &path, std::vector<std::string> &lines,
                      std::string *reason);

bool same_word(const std::string &word, const char *upper);

// mm:ss:ff (seconds below 60, frames below 75) as a count of sectors.
bool parse_msf(const std::string &text, int64_t &sectors);

// A decimal number of at most `digits` digits.
bool parse_decimal(const std::string &text, size_t digits, int64_t &value);

// The path ends in `extension` (".cue"), in any case.
bool has_extension(const std::string &path, const char *extension);

// A file a sheet names: relative names are taken from the sheet's folder.
std::string file_beside(const std::string &sheet_path, const std::string &name);

}  // namespace cda_platform
