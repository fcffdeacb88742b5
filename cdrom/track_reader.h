// Reads one audio track of the disc in a CD drive as raw CD-DA sectors, through the
// Windows device calls.
#pragma once

#include <cstdint>

#include "cd_da.h"
#include "windows_cd.h"

// A read is refused once fewer than END_GUARD_SECTORS + 1 sectors remain, so reading a
// track 4 sectors at a time leaves its last 287 to 290 sectors (about 3.9 s) undelivered.
// Nothing on the disc asks for it: it is how the module has always ended a track, and
// hosts take a track's length from the duration it reports, not from the bytes read.
constexpr uint32_t END_GUARD_SECTORS = 290;
// A read whose device request failed: no byte count can be all ones, and 0 already means the
// end of the track; the demuxer hands it to the host as the signed -1 it reads as.
constexpr uint32_t READ_FAILED = 0xFFFFFFFF;

class cda_track_reader {
public:
    cda_track_reader() = default;
    virtual ~cda_track_reader();

    cda_track_reader(const cda_track_reader &) = delete;
    cda_track_reader &operator=(const cda_track_reader &) = delete;

    // Takes the drive from the name's first two characters and the track number from the
    // two before its last '.', opens the drive and reads its table of contents.
    void open(const char *file_name);
    // The bytes the device placed in buffer, 0 at the end of the track, READ_FAILED when
    // the device request fails.
    uint32_t read(void *buffer, uint32_t size);
    int32_t duration_seconds() const;

    HANDLE device_handle = nullptr;  // null once closed
    CDROM_TOC toc{};
    int32_t track_number = 0;
    uint32_t start_sector = 0;
    uint32_t end_sector = 0;
    uint32_t current_sector = 0;

private:
    void close_device();
};

// The track number a file name gives: the decimal number that begins two characters before
// its last '.', 0 when there is none.
int32_t cda_track_number_of(const char *file_name);
