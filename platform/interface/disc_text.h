// The names a disc image carries (CD-Text, as cue sheets write it): UTF-8, empty where
// unknown. The text is as the image holds it: escape_controls (quoted_text.h) before a
// terminal sees it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cd_da.h"

namespace cda_platform {

// The most a disc's sheet (a cue sheet, a cdrdao table) may hold: the readers refuse a
// larger one, and the sheet a rip writes keeps within it so that it reads back.
constexpr uint64_t SHEET_BYTES = 1u << 20;

// What the disc as a whole and each track may be given.
struct text_fields {
#define CDA_TEXT_MEMBER(member, keyword, pack_type) std::string member;
    CD_TEXT_FIELDS(CDA_TEXT_MEMBER)
#undef CDA_TEXT_MEMBER
    bool empty() const;
};

// Each of those fields by the keyword a cue sheet and a cdrdao table give it.
struct text_field_name {
    const char *keyword;
    std::string text_fields::*member;
};
inline constexpr text_field_name TEXT_FIELD_NAMES[] = {
#define CDA_TEXT_NAME(member, keyword, pack_type) {#keyword, &text_fields::member},
    CD_TEXT_FIELDS(CDA_TEXT_NAME)
#undef CDA_TEXT_NAME
};

inline bool text_fields::empty() const
{
    for (const text_field_name &field : TEXT_FIELD_NAMES)
        if (!(this->*field.member).empty())
            return false;
    return true;
}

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
