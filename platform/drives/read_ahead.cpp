#include "read_ahead.h"

#include <cstring>

namespace cda_platform {

int64_t read_ahead::read(cd_drive &drive, const raw_read_args &args, void *out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (changed_)
        return -1;  // the table this handle's reader holds is the old disc's
    const uint64_t lba64 = args.disk_offset / DATA_SECTOR_BYTES;
    const uint32_t count = args.sector_count;
    // Only whole CD-DA requests the drive itself would answer in full.
    if (args.track_mode != static_cast<uint32_t>(CDDA) ||
        args.disk_offset % DATA_SECTOR_BYTES != 0 || count == 0 || count > MAX_READ_AHEAD_SECTORS ||
        uint64_t{count} * SECTOR_BYTES > args.out_length || lba64 + count > UINT32_MAX)
        return from_drive(drive, args, out);
    const auto lba = static_cast<uint32_t>(lba64);
    const size_t bytes = size_t{count} * SECTOR_BYTES;
    // What is held was checked once, when it was read: serving it costs the drive nothing.
    if (count_ && lba >= first_ && lba + count <= first_ + count_) {
        std::memcpy(out, held_.data() + size_t{lba - first_} * SECTOR_BYTES, bytes);
        next_ = lba + count;
        return static_cast<int64_t>(bytes);
    }
    if (lba != next_ || lba < exact_until_)
        return exact(drive, args, out, lba);
    uint32_t end = drive.read_ahead_end(lba);
    if (end <= lba + count)
        return exact(drive, args, out, lba);
    uint32_t n = end - lba < MAX_READ_AHEAD_SECTORS ? end - lba : MAX_READ_AHEAD_SECTORS;
    n -= n % count;  // whole requests of this size: none runs past what is held
    if (n <= count)
        return exact(drive, args, out, lba);  // nothing would be held for the next request
    raw_read_args ahead;
    ahead.disk_offset = uint64_t{lba} * DATA_SECTOR_BYTES;
    ahead.sector_count = n;
    ahead.track_mode = static_cast<uint32_t>(CDDA);
    ahead.out_length = n * SECTOR_BYTES;
    held_.resize(size_t{MAX_READ_AHEAD_SECTORS} * SECTOR_BYTES);
    count_ = 0;
    if (from_drive(drive, ahead, held_.data()) != int64_t{ahead.out_length}) {
        if (changed_)
            return -1;
        exact_until_ = lba + n;
        return exact(drive, args, out, lba);
    }
    first_ = lba;
    count_ = n;
    std::memcpy(out, held_.data(), bytes);
    next_ = lba + count;
    return static_cast<int64_t>(bytes);
}

int64_t read_ahead::exact(cd_drive &drive, const raw_read_args &args, void *out, uint32_t lba)
{
    int64_t result = from_drive(drive, args, out);
    if (result >= 0)
        next_ = lba + args.sector_count;
    return result;
}

int64_t read_ahead::from_drive(cd_drive &drive, const raw_read_args &args, void *out)
{
    int64_t result = drive.read_raw(args, out);
    // The check follows the read, so that it covers a swap up to the read's end: sectors it
    // passed were read before any swap.
    if (result < 0 || !drive.disc_changed())
        return result;
    count_ = 0;
    changed_ = true;
    return -1;
}

}  // namespace cda_platform
