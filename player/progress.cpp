/*
 * Redraws one terminal line with the time played, skipping a call whose whole second is already
 * shown; shown_ holds that second, or -1 while nothing is drawn.
 */
#include "progress.h"

#include <string>

namespace cda_play {

namespace {

constexpr int BAR_WIDTH = 30;

// Minutes do not wrap into hours: 3725 seconds give "62:05".
std::string mm_ss(long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

progress_bar::progress_bar(std::FILE *stream, bool enabled, double total_seconds,
                           const std::string &label)
    : stream_(stream), enabled_(enabled), total_(total_seconds),
      label_(label.empty() ? label : label + " ")
{
}

void progress_bar::update(double done_seconds)
{
    long whole = static_cast<long>(done_seconds);
    if (!enabled_ || whole == shown_)
        return;
    shown_ = whole;
    std::string line = "\r" + label_ + mm_ss(whole);
    if (total_ > 0) {
        double fraction = done_seconds / total_;
        // 45 of 180 seconds fill 7 of the 30 cells; past the end the count stays at 30, or
        // BAR_WIDTH - filled would go negative.
        int filled = fraction >= 1 ? BAR_WIDTH : static_cast<int>(fraction * BAR_WIDTH);
        line += " / " + mm_ss(static_cast<long>(total_)) + " [" + std::string(filled, '#') +
                std::string(BAR_WIDTH - filled, '-') + "]";
    }
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
}

void progress_bar::finish()
{
    if (!enabled_ || shown_ < 0)
        return;
    // The 20 extra columns cover both times, the separators and the brackets.
    std::fprintf(stream_, "\r%*s\r", static_cast<int>(label_.size()) + BAR_WIDTH + 20, "");
    std::fflush(stream_);
    shown_ = -1;
}

}  // namespace cda_play
