// What cda-play knows of how the module reads a track, taken from the module's own headers:
// where it stops, how much a packet holds, and its pass-through codec. The tests take the
// rule of how much of a track a rip gets from here too.
#pragma once

#include <cstdint>

#include "cd_da.h"
#include "cda_codec_id.h"
#include "cda_demux.h"
#include "track_reader.h"

namespace cda_play {

constexpr uint32_t MODULE_PACKET_SECTORS = PACKET_BYTES / SECTOR_BYTES;

// The sectors the module delivers of a track of `sectors`, reading from `first` (counted
// from the track's start) on: it reads a packet at a time and serves a read at sector c only
// while c + END_GUARD_SECTORS is still within the track, so whole packets, never a short one.
constexpr uint32_t delivered_sectors(uint32_t sectors, uint32_t first = 0)
{
    if (sectors < first + END_GUARD_SECTORS + 1)
        return 0;
    return MODULE_PACKET_SECTORS *
           ((sectors - 1 - END_GUARD_SECTORS - first) / MODULE_PACKET_SECTORS + 1);
}

static_assert(delivered_sectors(290) == 0 && delivered_sectors(291) == 4 &&
                  delivered_sectors(294) == 4 && delivered_sectors(295) == 8,
              "a read at c is served while c + 290 <= the track's last sector");

}  // namespace cda_play
