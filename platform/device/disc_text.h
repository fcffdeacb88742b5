// The names a disc image carries (CD-Text, as cue sheets write it): UTF-8, empty where
// unknown. The text is as the image holds it: escape_controls (quoted_text.h) before a
// terminal sees it.
#pragma once

#include <map>
#include <string>

namespace cda_platform {

// What the disc as a whole and each track may be given.
struct text_fields {
    std::string title, performer, songwriter, composer, arranger, message;
    bool empty() const
    {
        return title.empty() && performer.empty() && songwriter.empty() && composer.empty() &&
               arranger.empty() && message.empty();
    }
};

struct track_text : text_fields {
    std::string isrc;  // 12 characters
};

struct disc_text {
    text_fields disc;
    std::string catalog;  // the 13 digits of the UPC/EAN
    std::string genre, date, comment;
    std::map<int, track_text> tracks;  // by track number
    bool empty() const
    {
        return disc.empty() && catalog.empty() && genre.empty() && date.empty() &&
               comment.empty() && tracks.empty();
    }
    // The track's text, or none.
    const track_text *track(int number) const
    {
        auto it = tracks.find(number);
        return it == tracks.end() ? nullptr : &it->second;
    }
};

}  // namespace cda_platform
