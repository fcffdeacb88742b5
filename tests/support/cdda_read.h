// The raw read a host asks of a drive (IOCTL_CDROM_RAW_READ's arguments): CD-DA sectors by
// address, as the tests, benchmarks and fuzz targets ask for them.
#pragma once

#include <cstdint>

#include "cd_drive.h"

namespace cda_test {

// `count` sectors from `lba` into a buffer of `out_length` bytes, by default just enough.
inline cda_platform::raw_read_args cdda_read(uint32_t lba, uint32_t count, uint32_t out_length = 0)
{
    cda_platform::raw_read_args args;
    // As Windows gives it: in 2,048-byte units.
    args.disk_offset = uint64_t{lba} * DATA_SECTOR_BYTES;
    args.sector_count = count;
    args.track_mode = CDDA;
    args.out_length = out_length ? out_length : count * cda_platform::SECTOR_BYTES;
    return args;
}

}  // namespace cda_test
