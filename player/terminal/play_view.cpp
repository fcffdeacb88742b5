/*
 * Sends what a play shows to one of two painters on the same stream, by the kind chosen at the
 * start; a clear goes to both, whichever was used.
 */
#include "play_view.h"

#include "terminal_io.h"

namespace cda_play {

play_view::play_view(std::FILE *stream, kind shown, double total_seconds, const std::string &label)
    : stream_(stream), shown_(shown), ascii_(!terminal_shows_utf8()),
      bar_(stream, shown == kind::progress_bar, total_seconds, label), line_(stream)
{
}

void play_view::status(const now_playing &state)
{
    if (shown_ == kind::status_line)
        line_.draw(status_text(state, terminal_columns(stream_), ascii_));
}

void play_view::clear()
{
    bar_.finish();
    line_.clear();
}

}  // namespace cda_play
