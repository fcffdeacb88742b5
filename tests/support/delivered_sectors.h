// How much of a track a rip gets: the module reads a packet at a time from where it starts
// and serves a read at sector c only while c + END_GUARD_SECTORS is still within the track.
#pragma once

#include <cstdint>

#include "cda_demux.h"
#include "track_reader.h"

namespace cda_test {

constexpr uint32_t PACKET_SECTORS = PACKET_BYTES / SECTOR_BYTES;

// The sectors delivered of a track of `sectors`, reading from `first` (counted from the
// track's start) on: whole packets, never a short one.
constexpr uint32_t delivered_sectors(uint32_t sectors, uint32_t first = 0)
{
    if (sectors < first + END_GUARD_SECTORS + 1)
        return 0;
    return PACKET_SECTORS * ((sectors - 1 - END_GUARD_SECTORS - first) / PACKET_SECTORS + 1);
}

static_assert(delivered_sectors(290) == 0 && delivered_sectors(291) == 4 &&
                  delivered_sectors(294) == 4 && delivered_sectors(295) == 8,
              "a read at c is served while c + 290 <= the track's last sector");

}  // namespace cda_test
