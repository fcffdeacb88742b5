// DIR/rip.log of --rip-all: what was read, from what, how often, and what could not be.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disc.h"

namespace cda_play {

struct track_log {
    int number = 0;
    uint32_t sectors = 0;  // the track's, in the table of contents
    bool read = false;  // it was read to its end: the figures below are known
    uint32_t delivered = 0;  // sectors the module delivered
    uint32_t crc = 0;  // CRC-32 of the delivered bytes
    bool tested = false;  // --verify: the test read's CRC
    uint32_t test_crc = 0;
    int retries = 0;
    std::vector<uint32_t> reread;  // first sectors of the packets read again
    std::vector<std::pair<uint32_t, uint32_t>> unreadable;  // first sector, count
    std::string file;  // the rip's name in DIR
    std::string failure;  // why the track failed; empty where it did not
};

// The log: the drive (and what it serves), the disc's IDs, a line a track, then the
// summary, its status last ("ok", "failed", "interrupted").
std::string rip_log_text(const disc_contents &disc, const std::string &drive,
                         const std::vector<track_log> &tracks, const std::string &summary,
                         const std::string &status);

}  // namespace cda_play
