/*
 * Gathers a track's tags in layers: the disc's text gives the names, the table of contents adds
 * the counts and flags, and a separate call adds the disc's IDs.
 */
#include "track_tags.h"

#include "disc_id.h"

namespace cda_play {

track_tags tags_of_track(const cda_platform::disc_text &text, int number)
{
    // Without text even the track number stays empty.
    if (text.empty())
        return {};
    track_tags tags;
    if (const cda_platform::track_text *track = text.track(number)) {
        tags.title = track->title;
        tags.performer = track->performer;
        tags.composer = track->composer;
        tags.isrc = track->isrc;
    }
    if (tags.performer.empty())
        tags.performer = text.disc.performer;
    if (tags.composer.empty())
        tags.composer = text.disc.composer;
    tags.album = text.disc.title;
    tags.album_artist = text.disc.performer;
    tags.track = std::to_string(number);
    tags.genre = text.genre;
    tags.date = text.date;
    return tags;
}

track_tags tags_of_track(const disc_contents &disc, int number)
{
    track_tags tags = tags_of_track(disc.text, number);
    int audio = 0;
    for (const disc_track &t : disc.tracks) {
        // Data tracks are left out of the total: 12 audio tracks and one data track give 12.
        audio += t.data ? 0 : 1;
        if (t.number == number)
            tags.pre_emphasis = t.pre_emphasis();
    }
    // Set here as well, because the call above leaves it empty for a disc without text.
    tags.track = std::to_string(number);
    tags.track_total = std::to_string(audio);
    return tags;
}

void add_disc_ids(const disc_contents &disc, track_tags *tags)
{
    disc_ids ids;
    disc_ids_of(disc, &ids);
    tags->freedb_id = ids.freedb;
    tags->musicbrainz_id = ids.musicbrainz;
}

std::string title_and_performer(const std::string &title, const std::string &performer)
{
    // With either one empty, the sum is simply the other, with no stray separator.
    return title.empty() || performer.empty() ? title + performer : title + " / " + performer;
}

}  // namespace cda_play
