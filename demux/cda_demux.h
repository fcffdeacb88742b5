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

// What a packet read returns when it delivers no bytes, beside the byte count when it does.
// The end of the track: generation 51 has no end-of-input code, and its own raw demuxers
// return AVERROR_IO when their input has no more bytes, which is where hosts stop.
constexpr int PACKET_END_OF_TRACK = AVERROR_IO;
// A device failure: the reader's READ_FAILED, passed on as the -1 it reads as signed, apart
// from the library's codes, so that a host can tell a sector it could not read from the end.
constexpr int PACKET_DEVICE_FAILED = -1;

// The private block the library allocates for each opened input.
struct cda_demux_context {
    cda_track_reader *reader;
};

extern AVInputFormat cda_demuxer;

bool cda_is_cdxa(const AVProbeData *p);
