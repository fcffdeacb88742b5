// --list: a disc's table of contents as the module sees it, as text or JSON.
#pragma once

#include <cstdio>
#include <string>

namespace cda_play {

// Prints the list of the disc in drive `letter` to `out`: false with a reason in *error.
bool list_disc(char letter, bool json, std::FILE *out, std::string *error);

// "Title / Performer", or whichever of the two is known, as a track's row and the status
// line show them.
std::string title_and_performer(const std::string &title, const std::string &performer);

}  // namespace cda_play
