#include "line_painter.h"

namespace cda_play {

void line_painter::draw(const std::string &line)
{
    if (drawn_ && line == shown_)
        return;
    shown_ = line;
    drawn_ = true;
    // Back to the line's start, the text, and the rest of a longer line before it erased.
    std::fprintf(stream_, "\r%s\x1b[K", line.c_str());
    std::fflush(stream_);
}

void line_painter::clear()
{
    if (!drawn_)
        return;
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    shown_.clear();
    drawn_ = false;
}

}  // namespace cda_play
