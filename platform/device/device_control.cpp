// DeviceIoControl: the two requests a CD drive answers here, with a drive's semantics.
#include <cstring>

#include "device_handles.h"
#include "device_layer.h"

namespace cda_platform {

namespace {

// High byte first: {0x00, 0x12} gives 18.
uint32_t read_be16(const UCHAR bytes[2])
{
    return uint32_t{bytes[0]} << 8 | bytes[1];
}

BOOL read_toc_ioctl(cd_drive &drive, void *out, uint32_t out_size, uint32_t *bytes_returned)
{
    // The buffer must hold a whole CDROM_TOC even for a disc with few tracks, as the full struct
    // is copied whatever size is reported.
    if (out == nullptr || out_size < sizeof(CDROM_TOC))
        return 0;
    CDROM_TOC toc;
    if (!drive.read_toc(&toc))
        return 0;
    std::memcpy(out, &toc, sizeof toc);
    // What a drive transfers: the length field and the bytes it counts.
    uint32_t size = 2 + read_be16(toc.Length);
    // With a Length of 18 this reports 20; a Length counting past the struct is capped, so the
    // caller is never told of more bytes than were copied.
    if (bytes_returned)
        *bytes_returned = size < sizeof toc ? size : static_cast<uint32_t>(sizeof toc);
    return 1;
}

BOOL raw_read_ioctl(const open_handle &handle, const void *in, uint32_t in_size, void *out,
                    uint32_t out_size, uint32_t *bytes_returned)
{
    if (in == nullptr || in_size < sizeof(RAW_READ_INFO))
        return 0;
    RAW_READ_INFO info;
    // Copied out because the caller's buffer comes with no promise of alignment.
    std::memcpy(&info, in, sizeof info);
    raw_read_args args;
    args.disk_offset = static_cast<uint64_t>(info.DiskOffset.QuadPart);
    args.sector_count = info.SectorCount;
    args.track_mode = static_cast<uint32_t>(info.TrackMode);
    // A null buffer counts as zero bytes long, whatever out_size claims.
    args.out_length = out ? out_size : 0;
    int64_t bytes = handle.ahead->read(*handle.drive, args, out);
    // Only a negative count is failure; zero bytes still succeeds.
    if (bytes < 0)
        return 0;
    if (bytes_returned)
        *bytes_returned = static_cast<uint32_t>(bytes);
    return 1;
}

}  // namespace

BOOL device_io_control(HANDLE handle, uint32_t code, void *in, uint32_t in_size, void *out,
                       uint32_t out_size, uint32_t *bytes_returned)
{
    // This copy shares ownership, so the drive and its read-ahead outlive a close_handle on
    // another thread mid-request.
    open_handle open = handle_of(handle);
    if (!open.drive)
        return 0;
    switch (code) {
    case IOCTL_CDROM_READ_TOC:
        return read_toc_ioctl(*open.drive, out, out_size, bytes_returned);
    case IOCTL_CDROM_RAW_READ:
        return raw_read_ioctl(open, in, in_size, out, out_size, bytes_returned);
    default:
        return 0;
    }
}

}  // namespace cda_platform
