/*
 * Serves a CD drive's requests from a byte vector, or from a callback that makes the bytes as they
 * are read, and keeps a log of what was asked. The test sets faults and disc changes through one
 * group of methods, and the drive interface consults them on its next request. Both sides share
 * the state under mutex_, so a test may change it while another thread reads. A raw read goes
 * through the log, the eject state, the failure rule and the range check, in that order, before it
 * copies data.
 */
#include "memory_drive.h"

#include <cstring>
#include <limits>

namespace cda_platform {

namespace {

// Counts whole sectors, so a partial one at the end is dropped, and a count too large for 32 bits
// is held at the maximum instead of wrapping to a small disc.
uint32_t image_sectors(const std::vector<uint8_t> &image)
{
    uint64_t sectors = image.size() / SECTOR_BYTES;
    return sectors > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                          : static_cast<uint32_t>(sectors);
}

}  // namespace

// Relies on the members' declaration order: toc_ is built from the parameter `image` before image_
// takes its contents, and sectors_ is then counted from image_, since the parameter has been moved
// from.
memory_drive::memory_drive(uint8_t first_track, std::vector<track_layout> tracks,
                           std::vector<uint8_t> image)
    : toc_(make_toc(first_track, tracks, image_sectors(image))), image_(std::move(image)),
      sectors_(image_sectors(image_))
{
}

memory_drive::memory_drive(const CDROM_TOC &toc, std::vector<uint8_t> image)
    : toc_(toc), image_(std::move(image)), sectors_(image_sectors(image_))
{
}

// The caller states the sector count here because there is no image to measure; image_ stays empty
// and read_raw asks source_ instead.
memory_drive::memory_drive(const CDROM_TOC &toc, uint32_t sectors, image_bytes source)
    : toc_(toc), sectors_(sectors), source_(std::move(source))
{
}

void memory_drive::fail_open(bool fail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fail_open_ = fail;
}

void memory_drive::fail_toc(bool fail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fail_toc_ = fail;
}

void memory_drive::fail_reads(std::function<bool(uint64_t, const raw_read_args &)> rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fail_read_ = std::move(rule);
}

void memory_drive::short_transfers(std::function<uint32_t(uint32_t)> rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    short_ = std::move(rule);
}

// An eject outranks a swap. A swap not yet seen by disc_changed still gives the empty string.
std::string memory_drive::failure_reason()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ejected_ ? DRIVE_NOT_READY : swap_reported_ ? DISC_CHANGED : "";
}

// Only the bytes change: toc_ and sectors_ stay, and reads are still checked against the old
// sectors_, so the new image must hold at least as many sectors.
void memory_drive::swap(std::vector<uint8_t> image)
{
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = std::move(image);
    swap_pending_ = true;
}

int memory_drive::change_checks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return change_checks_;
}

void memory_drive::eject()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ejected_ = true;
}

void memory_drive::reads_ahead(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reads_ahead_ = on;
}

// Zero stands for no read-ahead.
uint32_t memory_drive::read_ahead_end(uint32_t lba)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_ahead_ ? track_end_after(toc_, lba) : 0;
}

// Consumes a pending swap: after one swap the first call gives true and the next false, while
// swap_reported_ stays set for failure_reason. An ejected drive gives true on every call.
bool memory_drive::disc_changed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    change_checks_++;
    bool swapped = swap_pending_;
    swap_pending_ = false;
    swap_reported_ = swap_reported_ || swapped;
    return ejected_ || swapped;
}

std::vector<drive_call> memory_drive::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Empties the log only; reads_ goes on counting, so the read numbers a failure rule sees do not
// restart.
void memory_drive::clear_calls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

int memory_drive::open_handles() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_handles_;
}

int memory_drive::closes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_;
}

// The device stays openable once its disc is gone, as a drive with an empty tray is:
// the requests on it fail.
bool memory_drive::open(const open_args &args)
{
    std::lock_guard<std::mutex> lock(mutex_);
    drive_call call{drive_call::open, args, {}};
    // Logged before the fault is tested, so a refused open shows in calls() but does not raise
    // open_handles_.
    calls_.push_back(call);
    if (fail_open_)
        return false;
    open_handles_++;
    return true;
}

void memory_drive::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(drive_call{drive_call::close, {}, {}});
    open_handles_--;
    closes_++;
}

bool memory_drive::read_toc(CDROM_TOC *toc)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(drive_call{drive_call::read_toc, {}, {}});
    if (fail_toc_ || ejected_)
        return false;
    *toc = toc_;
    return true;
}

int64_t memory_drive::read_raw(const raw_read_args &args, void *out)
{
    uint64_t number;
    std::function<bool(uint64_t, const raw_read_args &)> fail;
    std::function<uint32_t(uint32_t)> shorten;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(drive_call{drive_call::read_raw, {}, args});
        // Numbered under the lock and before any failure, so reads that fail, even on an ejected
        // disc, use up a number too.
        number = ++reads_;
        if (ejected_)
            return -1;
        // Copies of the rules are taken so that they can run after the lock is released; mutex_ is
        // not recursive, and a rule calling eject() with it held would deadlock.
        fail = fail_read_;
        shorten = short_;
    }
    // The rules run unlocked, so that one may call back into the drive (eject it, say).
    if (fail && fail(number, args))
        return -1;
    // Comes after the failure rule, which therefore also sees requests that are out of range, and
    // before the copy, which relies on the range being within sectors_.
    if (!raw_read_valid(args, sectors_))
        return -1;
    uint32_t bytes = args.sector_count * SECTOR_BYTES;
    // disk_offset counts in data sectors of DATA_SECTOR_BYTES while the image holds raw ones, so
    // it is turned into a sector number first and then into a place in the image.
    uint64_t offset = args.disk_offset / DATA_SECTOR_BYTES * SECTOR_BYTES;
    if (bytes != 0 && source_)
        source_(offset, static_cast<uint8_t *>(out), bytes);
    else if (bytes != 0)
        std::memcpy(out, image_.data() + offset, bytes);
    return shorten ? shorten(bytes) : bytes;
}

// The products wrap modulo 2^32 by design of unsigned arithmetic. Bits 2 to 7 of the result are
// the top six bits of the hash; sector 3, offset 4 has low bits 10, and offset 5 beside it has 11.
uint8_t pattern_byte(uint32_t lba, uint32_t offset)
{
    uint32_t x = lba * 0x9E3779B1u ^ offset * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    // The two low bits follow the parity of the offset and the sector, so that neighbours
    // always differ; the rest is a hash of the address, so that any other shift shows.
    return static_cast<uint8_t>((x >> 24 & 0xFC) | (lba & 1) << 1 | (offset & 1));
}

std::shared_ptr<memory_drive> make_pattern_disc(const std::vector<uint32_t> &track_sectors,
                                                uint8_t first_track, uint32_t first_lba)
{
    std::vector<track_layout> tracks;
    uint32_t lba = first_lba;
    for (uint32_t sectors : track_sectors) {
        tracks.push_back(track_layout{lba, false});
        lba += sectors;
    }
    // By now lba is the end of the last track: lengths 300 and 200 from first_lba 150 start tracks
    // at 150 and 450 and give 650 sectors. Those before first_lba are filled as well, so the
    // image's index is still the LBA.
    std::vector<uint8_t> image(uint64_t{lba} * SECTOR_BYTES);
    for (uint32_t sector = 0; sector < lba; sector++) {
        uint8_t *bytes = image.data() + uint64_t{sector} * SECTOR_BYTES;
        for (uint32_t offset = 0; offset < SECTOR_BYTES; offset++)
            bytes[offset] = pattern_byte(sector, offset);
    }
    return std::make_shared<memory_drive>(first_track, std::move(tracks), std::move(image));
}

}  // namespace cda_platform
