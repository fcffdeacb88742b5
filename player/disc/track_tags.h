// The names of one track as a player shows them and a file carries them as tags.
#pragma once

#include <string>

#include "disc.h"
#include "disc_text.h"

namespace cda_play {

// UTF-8 as the image holds it, control bytes and all (escape_controls before a terminal
// sees them); empty where unknown.
struct track_tags {
    std::string title, performer, album, album_artist, composer, track, track_total, isrc, genre,
        date;
    std::string freedb_id, musicbrainz_id;  // the disc's, from its table of contents
    bool pre_emphasis = false;  // the track's flag: a reader de-emphasizes it
    // Whether the disc's text named anything of the track (more than the table gives).
    bool has_names() const
    {
        for (const std::string *name :
             {&title, &performer, &album, &album_artist, &composer, &isrc, &genre, &date})
            if (!name->empty())
                return true;
        return false;
    }
};

// The names the disc's text gives track `number`, as players read a file's tags: the
// disc's title is the album, its performer the album's artist and the track's where the
// track has none.
track_tags tags_of_track(const cda_platform::disc_text &text, int number);

// The same, with what the table of contents adds: the count of audio tracks and the
// track's flags.
track_tags tags_of_track(const disc_contents &disc, int number);

// The disc's IDs into *tags (those that can be made), for a file that carries them (FLAC's
// comments): apart, as making them loads libdiscid, which a play or a WAV file needs not.
void add_disc_ids(const disc_contents &disc, track_tags *tags);

// "Title / Performer", or whichever of the two is known, as a track's row of the list and
// the status line show them.
std::string title_and_performer(const std::string &title, const std::string &performer);

}  // namespace cda_play
