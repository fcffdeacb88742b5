#include "read_ahead.h"

#include <cstring>

namespace cda_platform {

int64_t read_ahead::read(cd_drive &drive, const raw_read_args &args, void *out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t lba64 = args.disk_offset / DATA_SECTOR_BYTES;
    const uint32_t count = args.sector_count;
    // Only whole CD-DA requests the drive itself would answer in full.
    if (args.track_mode != static_cast<uint32_t>(CDDA) ||
        args.disk_offset % DATA_SECTOR_BYTES != 0 || count == 0 || count > MAX_READ_AHEAD_SECTORS ||
        uint64_t{count} * SECTOR_BYTES > args.out_length || lba64 + count > UINT32_MAX)
        return drive.read_raw(args, out);
    const auto lba = static_cast<uint32_t>(lba64);
    const size_t bytes = size_t{count} * SECTOR_BYTES;
    if (count_ && lba >= first_ && lba + count <= first_ + count_) {
        if (!drive.disc_changed()) {
            std::memcpy(out, held_.data() + size_t{lba - first_} * SECTOR_BYTES, bytes);
            next_ = lba + count;
            return static_cast<int64_t>(bytes);
        }
        count_ = 0;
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
    if (drive.read_raw(ahead, held_.data()) != int64_t{ahead.out_length}) {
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
    int64_t result = drive.read_raw(args, out);
    if (result >= 0)
        next_ = lba + args.sector_count;
    return result;
}

}  // namespace cda_platform
