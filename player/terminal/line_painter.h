// One line of a terminal redrawn in place with \r: the status line and the progress bar
// are both drawn through it.
#pragma once

#include <cstdio>
#include <string>

namespace cda_play {

class line_painter {
public:
    // `erases`: the terminal erases to the line's end with ESC [ K; else what is left of
    // a longer line before is written over with spaces.
    line_painter(std::FILE *stream, bool erases);
    explicit line_painter(std::FILE *stream);
    ~line_painter() { clear(); }
    line_painter(const line_painter &) = delete;
    line_painter &operator=(const line_painter &) = delete;

    // Shows `line` in place of what was shown; nothing is written where it is the same.
    void draw(const std::string &line);
    // Leaves the line empty, the cursor at its start.
    void clear();
    // The screen no longer shows the line (the terminal was given back, or resized): the
    // next draw writes it whole.
    void forget() { drawn_ = false; }

private:
    std::FILE *stream_;
    bool erases_;
    std::string shown_;
    bool drawn_ = false;
};

}  // namespace cda_play
