/*
 * Builds the bar's text and passes it on for drawing at most once for each whole second.
 */
#include "progress_bar.h"

#include "time_text.h"

namespace cda_play {

namespace {

constexpr int BAR_WIDTH = 30;

}  // namespace

std::string progress_text(const std::string &label, double done_seconds, double total_seconds)
{
    std::string line = (label.empty() ? label : label + " ") + clock_text(done_seconds, 2);
    if (total_seconds > 0) {
        double fraction = done_seconds / total_seconds;
        // 45 s of 90 fill 15 of the 30 cells; the cap at 30 keeps the count of '-' from going
        // negative past the end.
        int filled = fraction >= 1 ? BAR_WIDTH : static_cast<int>(fraction * BAR_WIDTH);
        line += " / " + clock_text(total_seconds, 2) + " [" + std::string(filled, '#') +
                std::string(BAR_WIDTH - filled, '-') + "]";
    }
    return line;
}

progress_bar::progress_bar(std::FILE *stream, bool enabled, double total_seconds,
                           const std::string &label)
    : painter_(stream), enabled_(enabled), total_(total_seconds), label_(label)
{
}

void progress_bar::update(double done_seconds)
{
    // shown_ starts at -1, so second 0 is drawn too.
    long whole = static_cast<long>(done_seconds);
    if (!enabled_ || whole == shown_)
        return;
    shown_ = whole;
    painter_.draw(progress_text(label_, done_seconds, total_));
}

}  // namespace cda_play
