// What the readers of cue sheets and cdrdao tables share: the sheet's lines, words
// compared without case, times as mm:ss:ff, and the files a sheet names.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disc_text.h"

namespace cda_platform {

// The lines of a text file of at most SHEET_BYTES, a byte-order mark taken off; lines end
// at LF, CR LF, CR CR LF or a lone CR, added to *lines. False, with the reason, when it is
// not a regular file, cannot be read or is larger.
bool read_sheet_lines(const std::string &path, std::vector<std::string> *lines, std::string *error);

// Text of a sheet that is not valid UTF-8, read as Windows-1252 (what Windows rippers
// write) and given as UTF-8; the five bytes that code leaves undefined become U+FFFD.
std::string utf8_of_windows_1252(const std::string &text);

bool same_word(const std::string &word, const char *upper);

// Whether `text` has the form of a catalog number (UPC/EAN: 13 ASCII digits) or of an
// ISRC (12 ASCII letters and digits).
bool is_catalog(const std::string &text);
bool is_isrc(const std::string &text);

// An ISRC as CD-Text may hold it, printed with its hyphens (CC-XXX-YY-NNNNN): without
// them. Any other text as it is.
std::string isrc_of_text(const std::string &text);

// The field of `fields` a CD-Text keyword of a sheet names (TEXT_FIELD_NAMES: TITLE,
// PERFORMER..., in any case); none for another word.
std::string *text_field(text_fields &fields, const std::string &keyword);

// mm:ss:ff (seconds below 60, frames below 75) as a count of sectors. Where the fields are
// numbers but out of range, *error says which.
bool parse_msf(const std::string &text, int64_t *sectors, std::string *error = nullptr);

// A decimal number of at most `digits` digits.
bool parse_decimal(const std::string &text, size_t digits, int64_t *value);

// The path ends in `extension` (".cue"), in any case.
bool has_extension(const std::string &path, const char *extension);

// A file a sheet names: relative names are taken from the sheet's folder.
std::string file_beside(const std::string &sheet_path, const std::string &name);

// The files a sheet names, found as a Windows user's sheet names them: the name as
// written, then with `\` as a separator, then without case, then its base name in the
// sheet's folder. A name that exists as written is always what is found.
class file_finder {
public:
    explicit file_finder(const std::string &sheet_path) : sheet_(sheet_path) {}

    struct found {
        std::string path;  // as written (beside the sheet) when nothing matched
        bool exists = false;
        bool elsewhere = false;  // its base name beside the sheet: worth a note
    };
    const found &find(const std::string &name);

    // `name` (a base name) in the sheet's folder, as written or without case.
    found beside_sheet(const std::string &name);

private:
    const std::string sheet_;
    std::map<std::string, found> found_;  // each name looked up once
};

}  // namespace cda_platform
