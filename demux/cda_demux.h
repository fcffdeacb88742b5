// The input format "CDA": a track of an audio CD, opened by its track file, streamed as
// raw sectors from the drive.
#pragma once

#include <cstdint>

#include "cd_da.h"
#include "ffmpeg51.h"

class cda_track_reader;

constexpr uint32_t PROBE_SECTORS = 8;  // the sectors the DTS detection looks at
constexpr uint32_t PROBE_BYTES = PROBE_SECTORS * SECTOR_BYTES;
constexpr uint32_t PACKET_BYTES = 4 * SECTOR_BYTES;  // one packet
constexpr int CDA_RIFF_BYTES = 44;  // the size of a Windows track file

// The private block the library allocates for each opened input.
struct cda_demux_context {
    cda_track_reader *reader;
};

extern AVInputFormat cda_demuxer;

bool cda_is_cdxa(const AVProbeData *p);
