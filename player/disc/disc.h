// A disc as the player sees it: its tracks as the table of contents gives them, and the
// names its image carries. What every command, output and view of the player shares.
#pragma once

#include <cstdint>
#include <vector>

#include "disc_text.h"

namespace cda_play {

struct disc_track {
    int number = 0;
    uint32_t start = 0;  // sector address
    uint32_t sectors = 0;  // up to the next entry's start
    bool data = false;  // the entry's Control data bit
    // The other Control bits and the pregap before INDEX 01: false and 0 until the table's
    // reader gives them; disc.cue, the tags and the rip log carry them.
    bool pre_emphasis = false;
    bool copy_permitted = false;
    bool four_channel = false;
    uint32_t pregap = 0;  // sectors
};

struct disc_contents {
    char letter = 0;
    std::vector<disc_track> tracks;
    uint32_t leadout = 0;
    cda_platform::disc_text text;  // what the image names
};

}  // namespace cda_play
