/*
 * Composes one line from a label, names and a fixed tail, and makes it fit a width by shortening
 * the names first. Widths are counted in terminal columns, not bytes, and cuts fall between whole
 * characters. The functions keep no state, so the same input gives the same line.
 */
#include "status_line.h"

#include "quoted_text.h"
#include "terminal_io.h"
#include "time_text.h"

namespace cda_play {

std::string status_text(const now_playing &state, int columns, bool ascii)
{
    std::string rest = "  " + clock_text(state.heard_seconds) + " / " +
                       clock_text(state.total_seconds) + "  " + state.codec +
                       (state.paused ? "  paused" : "");
    return status_line(state.label, state.names, rest, columns, ascii);
}

std::string cut_to_columns(const std::string &text, size_t columns)
{
    size_t end = 0;
    for (size_t used = 0; end < text.size();) {
        size_t length = cda_platform::utf8_length(text, end);
        // A length of 0 counts as one byte; otherwise the loop would never advance.
        length = length ? length : 1;
        size_t width = text_columns(text.substr(end, length));
        if (used + width > columns)
            break;
        used += width;
        end += length;
    }
    return text.substr(0, end);
}

namespace {

// Each byte beyond ASCII as \xHH, as messages write the bytes they cannot show.
std::string ascii_only(const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes beyond ASCII are negative and would pass the test below 0x80
        // without this cast.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

// The label and the rest alone, cut at the width where even they are too long.
std::string without_names(const std::string &label, const std::string &rest, int columns)
{
    std::string line = label + rest;
    if (columns <= 0)
        return line;
    return cut_to_columns(line, static_cast<size_t>(columns - 1));
}

}  // namespace

std::string status_line(const std::string &label, const std::string &names_given,
                        const std::string &rest, int columns, bool ascii)
{
    // Escaped before measuring, since it widens the names: a two-byte character becomes eight
    // columns.
    const std::string names = ascii ? ascii_only(names_given) : names_given;
    const std::string ellipsis = ascii ? "..." : "\u2026";
    if (names.empty())
        return without_names(label, rest, columns);
    std::string line = label + "  " + names + rest;
    if (columns <= 0 || text_columns(line) < static_cast<size_t>(columns))
        return line;
    // Room for the names' first characters and the ellipsis.
    size_t fixed = text_columns(label) + 2 + text_columns(rest) + text_columns(ellipsis);
    // With a 12-column label, an 18-column rest and "...", fixed is 12 + 2 + 18 + 3 = 35: 40
    // columns leave 4 for the names, 36 leave none. Passing this test also keeps the subtraction
    // below from wrapping.
    if (fixed + 1 >= static_cast<size_t>(columns))
        return without_names(label, rest, columns);
    std::string cut = cut_to_columns(names, static_cast<size_t>(columns) - 1 - fixed);
    // A byte written \xHH is cut whole.
    if (ascii)
        for (size_t back = 1; back <= 3 && back <= cut.size(); ++back)
            if (cut[cut.size() - back] == '\\' &&
                (back == 1 || cut[cut.size() - back + 1] == 'x')) {
                // Names cut to `ab\xc` lose the last three characters; in a whole `\xc3` the
                // backslash is fourth from the end and is not reached.
                cut.resize(cut.size() - back);
                break;
            }
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    if (cut.empty())
        return without_names(label, rest, columns);
    return label + "  " + cut + ellipsis + rest;
}

}  // namespace cda_play
