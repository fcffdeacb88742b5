// The names of one track as a player shows them and a file carries them as tags.
#pragma once

#include <string>

#include "disc_text.h"

namespace cda_play {

// UTF-8, empty where unknown.
struct track_tags {
    std::string title, performer, album, track, isrc, genre, date;
};

// The names the disc's text gives track `number`, as players read a file's tags: the
// disc's title is the album, its performer the track's where the track has none; control
// bytes escaped, since they are shown on a terminal too.
track_tags tags_of_track(const cda_platform::disc_text &text, int number);

// "Title / Performer", or whichever of the two is known, as a track's row of the list and
// the status line show them.
std::string title_and_performer(const std::string &title, const std::string &performer);

}  // namespace cda_play
