#include "track_tags.h"

#include "quoted_text.h"

namespace cda_play {

track_tags tags_of_track(const cda_platform::disc_text &text, int number)
{
    if (text.empty())
        return {};
    track_tags tags;
    if (const cda_platform::track_text *track = text.track(number)) {
        tags.title = track->title;
        tags.performer = track->performer;
        tags.isrc = track->isrc;
    }
    if (tags.performer.empty())
        tags.performer = text.disc.performer;
    tags.album = text.disc.title;
    tags.track = std::to_string(number);
    tags.genre = text.genre;
    tags.date = text.date;
    for (std::string *name :
         {&tags.title, &tags.performer, &tags.album, &tags.isrc, &tags.genre, &tags.date})
        *name = cda_platform::escape_controls(*name);
    return tags;
}

std::string title_and_performer(const std::string &title, const std::string &performer)
{
    return title.empty() || performer.empty() ? title + performer : title + " / " + performer;
}

}  // namespace cda_play
