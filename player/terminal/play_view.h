// What a play shows on the terminal while it runs: the status line where it takes keys,
// else the progress bar where its stream is a terminal, else nothing. Cleared when it ends.
#pragma once

#include <cstdio>
#include <string>

#include "line_painter.h"
#include "progress_bar.h"
#include "status_line.h"

namespace cda_play {

class play_view {
public:
    enum class kind { none, progress_bar, status_line };

    // The progress bar counts to `total_seconds` (0 where unknown) behind `label`.
    play_view(std::FILE *stream, kind shown, double total_seconds, const std::string &label);

    // The time read so far, on the progress bar.
    void progress(double read_seconds) { bar_.update(read_seconds); }
    // The status line, fitted to the terminal's width as it is now, in ASCII where the
    // locale is not UTF-8.
    void status(const now_playing &state);
    void clear();
    // The screen was changed under the line (resized, or given back by a stopped job):
    // it is drawn whole next time.
    void forget() { line_.forget(); }

private:
    std::FILE *stream_;
    kind shown_;
    bool ascii_;
    progress_bar bar_;
    line_painter line_;
};

}  // namespace cda_play
