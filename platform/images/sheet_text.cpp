/*
 * Reads the text sheet that describes a disc: splits it into lines, turns the words of those lines
 * into codes, numbers and times, and finds the files they name. The functions for words keep no
 * state and can be called in any order; they answer false or null for text that is not of their
 * form. file_finder goes from the most literal reading of a name to the loosest, and remembers
 * each answer by the name as the sheet wrote it.
 */
#include "sheet_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ascii_case.h"
#include "cd_da.h"
#include "failure.h"
#include "image_file.h"
#include "quoted_text.h"

namespace cda_platform {

bool read_sheet_lines(const std::string &path, std::vector<std::string> *lines, std::string *error)
{
    // The sheet is the source itself, named in the message already.
    image_file file;
    if (!open_image_file(path, &file, error, false))
        return false;
    // Refused by size before a byte is read, as when a large audio file is given in place of its
    // sheet.
    if (file.size > SHEET_BYTES)
        return fail(error, "not a disc description (too large)");
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.stream.get())) > 0;) {
        text.append(buffer, n);
        // It may have grown since it was looked at.
        if (text.size() > SHEET_BYTES)
            return fail(error, "not a disc description (too large)");
    }
    // fread returns 0 both at the end and on an error; only this tells a sheet cut short from a
    // whole one.
    if (std::ferror(file.stream.get()))
        return fail(error, std::string("cannot read it: ") + std::strerror(errno));
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        return fail(error, "written in UTF-16 (a sheet is read as UTF-8 or ASCII text)");
    // Left in place, the UTF-8 byte order mark would become part of the first word of the first
    // line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // A line ends at LF, CR LF, CR alone (old Macs), or CR CR LF (CR LF converted twice).
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        lines->push_back(text.substr(begin, end - begin));
        // A last line without a line end still counts, and a line end at the very end adds no
        // empty line: "a", LF, "b" and the same with a final LF both give two lines.
        if (end == text.size())
            break;
        begin = end;
        // Empty lines are kept so that line numbers match the sheet. "a" CR CR LF "b" gives "a",
        // "b"; "a" CR CR "b" has no LF, so the second CR ends an empty line and gives "a", "",
        // "b".
        while (begin < text.size() && text[begin] == '\r')
            begin++;
        if (begin < text.size() && text[begin] == '\n')
            begin++;  // one line end, however many CRs before the LF
        else
            for (size_t crs = begin - end; crs > 1; crs--)
                lines->emplace_back();  // CR alone ends each line
    }
    return true;
}

std::string utf8_of_windows_1252(const std::string &text)
{
    // U+0080 to U+009F as the code has them; 0 where it has none.
    static const uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    // Taken as unsigned char, or bytes from 0x80 up could be negative and index outside the table.
    for (unsigned char c : text) {
        // Bytes outside 0x80 to 0x9F are their own code point; a gap in the table becomes U+FFFD,
        // the replacement character. The byte 0xE9 becomes C3 A9, and 0x80 (U+20AC) becomes E2 82
        // AC. No code here exceeds U+FFFD, so three bytes are enough.
        unsigned code = c < 0x80 || c >= 0xA0 ? c : high[c - 0x80] ? high[c - 0x80] : 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool same_word(const std::string &word, const char *upper)
{
    return same_ignoring_case(word, upper);
}

namespace {

// `text` is `length` ASCII digits, or letters and digits where `letters`.
bool code_of_form(const std::string &text, size_t length, bool letters)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') ||
              (letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))))
            return false;
    return true;
}

}  // namespace

bool is_catalog(const std::string &text)
{
    return code_of_form(text, 13, false);
}

bool is_isrc(const std::string &text)
{
    return code_of_form(text, 12, true);
}

// Takes out the hyphens of the printed form: "US-RC1-76-07839" becomes "USRC17607839". Any other
// text comes back unchanged, and the characters are not checked: that is for is_isrc.
std::string isrc_of_text(const std::string &text)
{
    if (text.size() != 15 || text[2] != '-' || text[6] != '-' || text[9] != '-')
        return text;
    return text.substr(0, 2) + text.substr(3, 3) + text.substr(7, 2) + text.substr(10);
}

// The pointer leads into `fields` itself, so it is good only as long as that object is; null for a
// keyword the table does not have.
std::string *text_field(text_fields &fields, const std::string &keyword)
{
    for (const text_field_name &field : TEXT_FIELD_NAMES)
        if (same_word(keyword, field.keyword))
            return &(fields.*field.member);
    return nullptr;
}

// One to `digits` ASCII digits, with no sign or space; leading zeros count towards the limit. Up
// to 18 digits cannot overflow the int64_t. On false *value may hold a part of the number: "12x"
// leaves 12.
bool parse_decimal(const std::string &text, size_t digits, int64_t *value)
{
    if (text.empty() || text.size() > digits)
        return false;
    *value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        *value = *value * 10 + (c - '0');
    }
    return true;
}

// False without a reason means the text is not in the form m:s:f; false with one means that it is,
// but the seconds or frames are out of range. "02:30:15" gives (2 * 60 + 30) * 75 + 15 = 11,265
// sectors. *sectors is set only on success.
bool parse_msf(const std::string &text, int64_t *sectors, std::string *error)
{
    size_t first = text.find(':');
    // With no first colon, first + 1 would wrap to 0 and search from the start again, so npos is
    // passed on instead.
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    int64_t m, s, f;
    if (!parse_decimal(text.substr(0, first), 3, &m) ||
        !parse_decimal(text.substr(first + 1, second - first - 1), 2, &s) ||
        !parse_decimal(text.substr(second + 1), 2, &f))
        return false;
    if (s > 59 || f > 74)
        return fail(error,
                    quoted_text(text) + ": " +
                        (s > 59 ? "the seconds " + std::to_string(s) + " are out of range (0-59)"
                                : "the frame " + std::to_string(f) + " is out of range (0-74)"));
    *sectors =
        frames_of_msf(static_cast<uint32_t>(m), static_cast<uint32_t>(s), static_cast<uint32_t>(f));
    return true;
}

bool has_extension(const std::string &path, const char *extension)
{
    size_t n = std::strlen(extension);
    // The length is compared first, as the subtraction would wrap for a path shorter than the
    // extension.
    return path.size() >= n &&
           same_ignoring_case(std::string_view(path).substr(path.size() - n), extension);
}

std::string file_beside(const std::string &sheet_path, const std::string &name)
{
    // Both slashes and a drive letter count on every system, since a sheet may have been written
    // on another one.
    bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                    (name.size() > 1 && name[1] == ':');
    if (absolute)
        return name;
    // The slash stays with the folder: "cd/a.cue" and "a.bin" give "cd/a.bin". A sheet path
    // without a folder leaves the name as it is.
    size_t slash = sheet_path.find_last_of("/\\");
    return slash == std::string::npos ? name : sheet_path.substr(0, slash + 1) + name;
}

namespace {

// The names as bytes, as the system's calls take them. Nothing here may throw: a name the
// system cannot convert (Windows) is one that is not found.
bool exists(const std::string &path)
{
    try {
        // With an error code, a folder that may not be searched reads as "not found" instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::u8path(path), ec);
    } catch (...) {
        return false;
    }
}

// The one entry of `folder` named `name` without case; empty when none is, or more than one.
std::string entry_without_case(const std::string &folder, const std::string &name)
try {
    std::error_code ec;
    std::string match;
    for (std::filesystem::directory_iterator
             it(std::filesystem::u8path(folder.empty() ? "." : folder), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().u8string();
        if (same_ignoring_case(entry, name)) {
            // Two entries that differ only in case, "A.bin" and "a.BIN" for "a.bin", leave no way
            // to choose, so neither is taken.
            if (!match.empty())
                return "";
            match = entry;
        }
    }
    return match;
} catch (...) {
    return "";
}

// `path` (with '/' between its parts) found part by part without case.
std::string path_without_case(const std::string &path)
{
    std::string done;
    size_t begin = 0;
    if (!path.empty() && path[0] == '/') {
        done = "/";
        begin = 1;
    }
    // `done` is empty or ends in a slash before each part, so that part can simply be added. The
    // last part moves begin past the size, which ends the loop.
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty())
            continue;
        std::string next = done + part;
        // A part that exists as written is kept, so folders are listed only for the parts that do
        // not. "." and ".." are never looked up, as a directory iterator skips them.
        if (part != "." && part != ".." && !exists(next)) {
            std::string entry = entry_without_case(done, part);
            if (entry.empty())
                return "";
            next = done + entry;
        }
        done = next + (end < path.size() ? "/" : "");
    }
    return done;
}

}  // namespace

file_finder::found file_finder::beside_sheet(const std::string &name)
{
    std::string path = file_beside(sheet_, name);
    if (exists(path))
        return found{path, true, false};
    // The entry's own spelling goes into the path, as a system that tells cases apart needs it to
    // open the file.
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string entry = entry_without_case(folder, name);
    if (!entry.empty())
        return found{folder + entry, true, false};
    return found{path, false, false};
}

// Misses are remembered too, so a name repeated on many lines searches the folders once, and a
// file that appears later is not noticed by the same finder.
const file_finder::found &file_finder::find(const std::string &name)
{
    auto known = found_.find(name);
    if (known != found_.end())
        return known->second;
    // What a miss returns: the path as the sheet has it, not one of the variants tried below.
    found result{file_beside(sheet_, name), false, false};
    // The name is tried unchanged before this copy, because a backslash is an ordinary character
    // in a POSIX file name.
    std::string separated = name;
    for (char &c : separated)
        if (c == '\\')
            c = '/';
    std::string path = file_beside(sheet_, separated);
    if (exists(result.path)) {
        result.exists = true;
    } else if (exists(path)) {
        result = found{path, true, false};
    } else if (!(path = path_without_case(path)).empty()) {
        result = found{path, true, false};
    } else {
        // Last, the folders are dropped: "C:\rips\Track01.wav" is looked for as "Track01.wav"
        // beside the sheet. The third value marks a file found this way. A name without folders
        // was already looked for there by the steps above, so it stays a miss.
        size_t slash = separated.find_last_of('/');
        std::string base = slash == std::string::npos ? separated : separated.substr(slash + 1);
        found beside = beside_sheet(base);
        if (beside.exists && slash != std::string::npos)
            result = found{beside.path, true, true};
    }
    return found_.emplace(name, result).first->second;
}

}  // namespace cda_platform
