#include "status_line.h"

#include "quoted_text.h"
#include "terminal_io.h"
#include "time_text.h"

namespace cda_play {

std::string status_text(const now_playing &state, int columns)
{
    std::string rest = "  " + clock_text(state.heard_seconds) + " / " +
                       clock_text(state.total_seconds) + "  " + state.codec +
                       (state.paused ? "  paused" : "");
    return status_line(state.label, state.names, rest, columns);
}

std::string status_line(const std::string &label, const std::string &names, const std::string &rest,
                        int columns)
{
    if (names.empty())
        return label + rest;
    std::string line = label + "  " + names + rest;
    if (columns <= 0 || text_columns(line) < static_cast<size_t>(columns))
        return line;
    // Room for the names' first characters and the "…".
    size_t fixed = text_columns(label) + 2 + text_columns(rest) + 1;
    if (fixed + 1 >= static_cast<size_t>(columns))
        return label + rest;
    size_t room = static_cast<size_t>(columns) - 1 - fixed, end = 0;
    for (size_t used = 0; end < names.size();) {
        size_t length = cda_platform::utf8_length(names, end);
        length = length ? length : 1;
        size_t width = text_columns(names.substr(end, length));
        if (used + width > room)
            break;
        used += width;
        end += length;
    }
    while (end > 0 && names[end - 1] == ' ')
        end--;
    if (end == 0)
        return label + rest;
    return label + "  " + names.substr(0, end) + "\u2026" + rest;
}

}  // namespace cda_play
