/*
 * Reads a disc description into lines and turns its words into values. A reader gets the lines
 * from read_sheet_lines, passes single words to the parsers and makes paths of the file names it
 * finds with file_beside. The functions share no state. The parsers answer with a bool and fill an
 * output argument, which holds a result only after true.
 */
#include "sheet_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ascii_case.h"
#include "cd_da.h"
#include "unique_file.h"

namespace cda_platform {

bool read_sheet_lines(const std::string &path, std::vector<std::string> &lines, std::string *reason)
{
    unique_file file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *reason = "no such file";
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        text.append(buffer, n);
        // Checked after each chunk, so a huge file given by mistake is dropped at most 4 KiB past
        // the limit.
        if (text.size() > (1u << 20)) {
            *reason = "not a disc description (too large)";
            return false;
        }
    }
    // A folder opens as a file here, and then fails to read.
    if (std::ferror(file.get())) {
        *reason = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // A last line without a newline counts too, and a newline at the very end adds no empty line:
    // "a\nb" and "a\nb\n" both give two.
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool same_word(const std::string &word, const char *upper)
{
    return same_ignoring_case(word, upper);
}

bool parse_decimal(const std::string &text, size_t digits, int64_t &value)
{
    // The digit limit keeps the sum below from overflowing int64_t, which holds any 18 digits.
    if (text.empty() || text.size() > digits)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parse_msf(const std::string &text, int64_t &sectors)
{
    size_t first = text.find(':');
    // A third colon ends up in the frames field, where parse_decimal refuses it.
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    int64_t m, s, f;
    if (!parse_decimal(text.substr(0, first), 3, m) ||
        !parse_decimal(text.substr(first + 1, second - first - 1), 2, s) ||
        !parse_decimal(text.substr(second + 1), 2, f) || s > 59 || f > 74)
        return false;
    sectors =
        frames_of_msf(static_cast<uint32_t>(m), static_cast<uint32_t>(s), static_cast<uint32_t>(f));
    return true;
}

bool has_extension(const std::string &path, const char *extension)
{
    size_t n = std::strlen(extension);
    return path.size() >= n &&
           same_ignoring_case(std::string_view(path).substr(path.size() - n), extension);
}

std::string file_beside(const std::string &sheet_path, const std::string &name)
{
    bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                    (name.size() > 1 && name[1] == ':');
    if (absolute)
        return name;
    // The slash is kept: "discs/a.cue" with "a.bin" gives "discs/a.bin".
    size_t slash = sheet_path.find_last_of("/\\");
    return slash == std::string::npos ? name : sheet_path.substr(0, slash + 1) + name;
}

}  // namespace cda_platform
