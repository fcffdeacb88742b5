#include "line_painter.h"

#include "terminal_io.h"

namespace cda_play {

namespace {

// Spaces over what a line of `before` columns leaves beyond one of `now`, within the
// terminal's width less one (a space in the last column may wrap).
std::string cover(size_t before, size_t now, int columns)
{
    if (columns > 0 && before > static_cast<size_t>(columns - 1))
        before = static_cast<size_t>(columns - 1);
    return before > now ? std::string(before - now, ' ') : std::string();
}

}  // namespace

line_painter::line_painter(std::FILE *stream, bool erases) : stream_(stream), erases_(erases) {}

line_painter::line_painter(std::FILE *stream) : line_painter(stream, terminal_erases()) {}

void line_painter::draw(const std::string &line)
{
    if (drawn_ && line == shown_)
        return;
    // Back to the line's start, the text, and the rest of a longer line before it erased.
    if (erases_)
        std::fprintf(stream_, "\r%s\x1b[K", line.c_str());
    else
        std::fprintf(
            stream_, "\r%s%s", line.c_str(),
            cover(text_columns(shown_), text_columns(line), terminal_columns(stream_)).c_str());
    std::fflush(stream_);
    shown_ = line;
    drawn_ = true;
}

void line_painter::clear()
{
    if (!drawn_)
        return;
    if (erases_)
        std::fputs("\r\x1b[K", stream_);
    else
        std::fprintf(stream_, "\r%s\r",
                     cover(text_columns(shown_), 0, terminal_columns(stream_)).c_str());
    std::fflush(stream_);
    shown_.clear();
    drawn_ = false;
}

}  // namespace cda_play
