/*
 * Reads raw audio sectors of a CD drive through the platform's device layer. The first read opens
 * the device and keeps its handle for the reads that follow, and the destructor closes it. A read
 * counts as good only if the drive returned exactly the bytes asked for.
 */
#include "sector_reads.h"

#include <cstring>

#include "cd_da.h"
#include "device_layer.h"
#include "failure.h"

namespace cda_play {

sector_reader::~sector_reader()
{
    if (handle_)
        cda_platform::close_handle(static_cast<HANDLE>(handle_));
}

bool sector_reader::read(uint32_t lba, uint32_t count, std::vector<uint8_t> *out,
                         std::string *error)
{
    std::string drive = std::string(1, letter_) + ":";
    if (!handle_) {
        std::string path = std::string(DEVICE_PATH_PREFIX) + drive;
        HANDLE device = cda_platform::create_file(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
        if (device == INVALID_HANDLE_VALUE)
            return cda_platform::fail(error, "cannot open the drive " + drive);
        // Kept only once it is valid, so after a failed open the next read tries again.
        handle_ = device;
    }
    RAW_READ_INFO request;
    std::memset(&request, 0, sizeof request);
    // A raw read request gives its offset in 2048-byte units even for audio, though the sectors
    // returned are larger. Widening lba first keeps the product from overflowing 32 bits.
    request.DiskOffset.QuadPart = int64_t{lba} * DATA_SECTOR_BYTES;
    request.SectorCount = count;
    request.TrackMode = CDDA;
    out->assign(size_t{count} * SECTOR_BYTES, 0);
    uint32_t returned = 0;
    if (!cda_platform::device_io_control(static_cast<HANDLE>(handle_), IOCTL_CDROM_RAW_READ,
                                         &request, sizeof request, out->data(),
                                         static_cast<uint32_t>(out->size()), &returned) ||
        returned != out->size())
        return cda_platform::fail(error, "the drive " + drive + " cannot read sectors " +
                                             std::to_string(lba) + " to " +
                                             std::to_string(lba + count - 1));
    return true;
}

}  // namespace cda_play
