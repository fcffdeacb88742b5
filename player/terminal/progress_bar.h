// The progress bar on a terminal: time played and the track's length, redrawn on one line
// whenever the whole second changes.
#pragma once

#include <cstdio>
#include <string>

#include "line_painter.h"

namespace cda_play {

// "track 2 00:12 / 03:45 [######------------------------]": a label before the time where
// one is given; a total of 0 or less means the length is unknown, and no bar is drawn.
std::string progress_text(const std::string &label, double done_seconds, double total_seconds);

class progress_bar {
public:
    // Shows nothing unless `enabled`.
    progress_bar(std::FILE *stream, bool enabled, double total_seconds,
                 const std::string &label = "");
    void update(double done_seconds);
    // Clears the line.
    void finish() { painter_.clear(); }

private:
    line_painter painter_;
    bool enabled_;
    double total_;
    std::string label_;
    long shown_ = -1;
};

}  // namespace cda_play
