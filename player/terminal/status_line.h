// The status line of a play on a terminal, made apart from the loop that plays: a pure
// function of what is playing.
#pragma once

#include <string>

namespace cda_play {

// What the status line shows.
struct now_playing {
    std::string label;  // "track 2 of 7"
    std::string names;  // "Title / Performer", escaped for the terminal already
    double heard_seconds = 0;
    double total_seconds = 0;
    std::string codec;
    bool paused = false;
};

// "track 2 of 7  Title / Performer  0:12 / 3:45  cda_audio  paused", fitted to `columns`;
// `ascii` for a terminal whose locale is not UTF-8.
std::string status_text(const now_playing &state, int columns, bool ascii = false);

// The status line: `label`, the track's names and `rest` (the times, the decoder), in at
// most columns - 1 columns, since a line that reaches the last column may wrap and \r then
// goes back to its second row only. The names are cut short with "…" where the line is too
// long, and left out where not even a character of them fits; where even the label and
// the rest are too long, they are cut at the width (down to nothing at 1 column). Where
// `columns` is 0 (not known), nothing is cut. All three are shown as they are: escape them
// first. `ascii`: the names' bytes beyond ASCII are written \xHH, and the cut is "...".
std::string status_line(const std::string &label, const std::string &names, const std::string &rest,
                        int columns, bool ascii = false);

// The first characters of `text` that fill at most `columns` columns.
std::string cut_to_columns(const std::string &text, size_t columns);

}  // namespace cda_play
