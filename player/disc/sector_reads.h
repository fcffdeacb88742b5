// Sectors of a mounted drive read again as the module reads them (IOCTL_CDROM_RAW_READ
// through a handle of "\\.\D:"), for --verify to read a packet once more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cda_play {

class sector_reader {
public:
    explicit sector_reader(char letter) : letter_(letter) {}
    ~sector_reader();
    sector_reader(const sector_reader &) = delete;
    sector_reader &operator=(const sector_reader &) = delete;

    // `count` sectors from `lba` into *out: false, with the reason, where the drive fails.
    bool read(uint32_t lba, uint32_t count, std::vector<uint8_t> *out, std::string *error);

private:
    char letter_;
    void *handle_ = nullptr;
};

}  // namespace cda_play
