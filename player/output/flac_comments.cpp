/*
 * Turns a track's tags into the NAME=text strings that a FLAC file carries, leaving out those that
 * are empty.
 */
#include "flac_sink.h"

namespace cda_play {

std::vector<std::string> vorbis_comments(const track_tags &tags)
{
    std::vector<std::string> comments;
    // Only the first entry spells out std::pair: the list's element type is deduced from it, and
    // the other braces convert to it. The pointers spare copying the texts.
    for (auto [name, text] : {std::pair{"TITLE", &tags.title},
                              {"ARTIST", &tags.performer},
                              {"ALBUM", &tags.album},
                              {"ALBUMARTIST", &tags.album_artist},
                              {"COMPOSER", &tags.composer},
                              {"TRACKNUMBER", &tags.track},
                              {"TRACKTOTAL", &tags.track_total},
                              {"DISCID", &tags.freedb_id},
                              {"MUSICBRAINZ_DISCID", &tags.musicbrainz_id},
                              {"ISRC", &tags.isrc},
                              {"GENRE", &tags.genre},
                              {"DATE", &tags.date}})
        if (!text->empty())
            comments.push_back(std::string(name) + "=" + *text);
    // Written only when set, so a missing comment means the track has no such flag.
    if (tags.pre_emphasis)
        comments.push_back("PRE_EMPHASIS=1");
    return comments;
}

}  // namespace cda_play
