// The IDs a user looks a disc up by, from its table of contents alone (no network): the
// MusicBrainz disc ID, the freedb/CDDB ID and the MusicBrainz address of the disc.
#pragma once

#include <string>

#include "disc.h"

namespace cda_play {

struct disc_ids {
    std::string musicbrainz;  // 28 characters; through libdiscid
    std::string freedb;  // 8 hex digits
    std::string lookup;  // the MusicBrainz address of the disc
};

// False, with the reason, where the table has no audio, or where the MusicBrainz ID cannot
// be made (libdiscid missing or refusing the table): the freedb ID is given all the same
// wherever the disc has audio. Windows builds have no libdiscid: the freedb ID alone, the
// others empty. The MusicBrainz ID leaves out the data tracks after the audio, as a drive
// reading an Enhanced CD does (their session starts 11,400 sectors after the audio's end);
// the freedb ID counts every track.
bool disc_ids_of(const disc_contents &disc, disc_ids *ids, std::string *error = nullptr);

// What a listing or a rip notes of a disc with audio whose MusicBrainz ID cannot be made
// ("the disc's MusicBrainz ID is left out: REASON"): empty where it can, or where the disc
// has no audio.
std::string disc_id_note(const disc_contents &disc);

}  // namespace cda_play
