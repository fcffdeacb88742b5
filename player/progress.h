// The progress bar on a terminal: time played and the track's length, redrawn on one line
// of stderr whenever the whole second changes.
#pragma once

#include <cstdio>
#include <string>

namespace cda_play {

class progress_bar {
public:
    // Shows nothing unless `enabled`; a total of 0 or less means the length is unknown. A
    // label ("track 2") goes before the time.
    progress_bar(std::FILE *stream, bool enabled, double total_seconds,
                 const std::string &label = "");
    void update(double done_seconds);
    // Clears the line.
    void finish();

private:
    std::FILE *stream_;
    bool enabled_;
    double total_;
    std::string label_;
    long shown_ = -1;
};

}  // namespace cda_play
