/*
 * Turns seconds into text with fixed formats, dropping fractions for clocks and rounding to two
 * decimals for messages.
 */
#include "time_text.h"

#include <cstdio>

namespace cda_play {

std::string clock_text(double seconds, int minute_digits)
{
    long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld:%02ld", minute_digits, whole / 60, whole % 60);
    return text;
}

std::string two_decimals(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string seconds_text(double seconds)
{
    std::string s = two_decimals(seconds);
    // Stops at the point, so "100.00" becomes "100", not "1".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

}  // namespace cda_play
