// Reads one audio track of the disc in a CD drive as raw CD-DA sectors, through the
// Windows device calls.
#pragma once

#include <cstdint>

#include "windows_cd.h"

constexpr uint32_t SECTOR_BYTES = 2352;
constexpr uint32_t SECTORS_PER_SECOND = 75;
constexpr uint32_t BYTES_PER_SECOND = SECTOR_BYTES * SECTORS_PER_SECOND;  // 176,400
// A read is refused once fewer than END_GUARD_SECTORS + 1 sectors remain: the demuxer has
// always stopped this far short of the track's end, and hosts rely on the track length it
// reports rather than on the last sectors.
constexpr uint32_t END_GUARD_SECTORS = 290;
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
