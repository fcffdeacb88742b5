// A disc as the player sees it: its tracks as the table of contents gives them, and the
// names its image carries. What every command, output and view of the player shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "disc_text.h"

namespace cda_play {

struct disc_track {
    int number = 0;
    uint32_t start = 0;  // sector address
    uint32_t sectors = 0;  // up to the next entry's start
    bool data = false;  // the entry's Control data bit
    uint8_t flags = 0;  // its other control bits (cd_drive.h: TOC_PRE_EMPHASIS...)
    uint32_t pregap = 0;  // sectors before INDEX 01, where the table gives them
    bool pre_emphasis() const { return (flags & cda_platform::TOC_PRE_EMPHASIS) != 0; }
    bool copy_permitted() const { return (flags & cda_platform::TOC_COPY_PERMITTED) != 0; }
    bool four_channel() const { return (flags & cda_platform::TOC_FOUR_CHANNEL) != 0; }
};

// A track's flags by the words of a cue sheet's FLAGS line ("PRE DCP"), in that order;
// empty for none.
std::string flag_words(uint8_t flags, char separator = ' ');

struct disc_contents {
    char letter = 0;
    std::vector<disc_track> tracks;
    uint32_t leadout = 0;
    cda_platform::disc_text text;  // what the image names
};

}  // namespace cda_play
