// What the fuzz targets of the device layer check of a drive they made: its table of
// contents holds, and the first and last sector of each track read within the disc and
// the caller's buffer, or fail.
#pragma once

#include <cstdint>
#include <vector>

#include "cd_drive.h"
#include "cdda_read.h"
#include "fuzz_check.h"

namespace cda_fuzz {

inline void read_sector(cda_platform::cd_drive &drive, uint32_t lba)
{
    std::vector<uint8_t> out(cda_platform::SECTOR_BYTES);
    int64_t got = drive.read_raw(cda_test::cdda_read(lba, 1), out.data());
    FUZZ_CHECK(got == -1 || got == int64_t{cda_platform::SECTOR_BYTES});
}

inline void read_every_track(cda_platform::cd_drive &drive)
{
    CDROM_TOC toc;
    FUZZ_CHECK(drive.read_toc(&toc));
    FUZZ_CHECK(toc.FirstTrack <= toc.LastTrack &&
               toc.LastTrack - toc.FirstTrack < MAXIMUM_NUMBER_TRACKS - 1);
    unsigned tracks = toc.LastTrack - toc.FirstTrack + 1u;
    for (unsigned i = 0; i < tracks; i++) {
        uint32_t start = cda_platform::toc_entry_lba(toc.TrackData[i]);
        uint32_t end = cda_platform::toc_entry_lba(toc.TrackData[i + 1]);
        read_sector(drive, start);
        if (end > start)
            read_sector(drive, end - 1);
    }
}

}  // namespace cda_fuzz
