// Times and seconds as the player writes them: on its lines on a terminal and in messages.
#pragma once

#include <string>

namespace cda_play {

// Whole seconds as a clock: "3:07" with one minute digit at least, "03:07" with two.
std::string clock_text(double seconds, int minute_digits = 1);
// "17.00", "17.33".
std::string two_decimals(double value);
// Seconds as messages give them: "17", "17.33".
std::string seconds_text(double seconds);

}  // namespace cda_play
