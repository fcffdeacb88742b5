// An in-memory CD drive for tests and benchmarks: a disc held as bytes, faults on demand,
// and a record of every call with its arguments. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

struct drive_call {
    enum kind_t { open, read_toc, read_raw, close } kind;
    open_args opened;  // kind == open
    raw_read_args raw;  // kind == read_raw
};

class memory_drive : public cd_drive {
public:
    // A disc of the given tracks whose sectors are `image` (sector 0 first); the lead-out
    // follows the image's last sector.
    memory_drive(uint8_t first_track, std::vector<track_layout> tracks, std::vector<uint8_t> image);
    // A disc with the given table of contents as the device would return it (any bytes,
    // random ones included) and `image` as its sectors.
    memory_drive(const CDROM_TOC &toc, std::vector<uint8_t> image);
    // Fills `bytes` bytes at `out` with the image from byte `offset` on.
    using image_bytes = std::function<void(uint64_t offset, uint8_t *out, uint32_t bytes)>;
    // The same, with an image of `sectors` sectors made by `source` only as far as it is
    // read; image() is then empty.
    memory_drive(const CDROM_TOC &toc, uint32_t sectors, image_bytes source);

    // Faults. A read's number counts every read_raw call from 1 on.
    void fail_open(bool fail);
    void fail_toc(bool fail);
    void fail_reads(std::function<bool(uint64_t read_number, const raw_read_args &)> rule);
    // Reports fewer bytes than asked for: the given function maps the full count to the
    // count reported (the buffer still gets the full data).
    void short_transfers(std::function<uint32_t(uint32_t full_bytes)> rule);
    void eject();  // the disc is gone: every later request fails
    // Another disc of the same layout in the drive: later reads give its sectors, and the
    // next check reports the change (once, as a drive does), after which failure_reason
    // says so.
    void swap(std::vector<uint8_t> image);
    // Reads ahead as a CD device does (within a track), and reports an ejected disc as
    // changed.
    void reads_ahead(bool on);
    // The calls of disc_changed so far.
    int change_checks() const;

    std::vector<drive_call> calls() const;
    void clear_calls();
    // CreateFileA successes minus closes: handles still open on this drive.
    int open_handles() const;
    int closes() const;

    const std::vector<uint8_t> &image() const { return image_; }

    bool open(const open_args &args) override;
    void close() override;
    bool read_toc(CDROM_TOC *toc) override;
    int64_t read_raw(const raw_read_args &args, void *out) override;
    // DRIVE_NOT_READY once ejected, as a drive without its disc answers; DISC_CHANGED once
    // a swap was reported.
    std::string failure_reason() override;
    uint32_t read_ahead_end(uint32_t lba) override;
    bool disc_changed() override;

private:
    mutable std::mutex mutex_;
    CDROM_TOC toc_;
    std::vector<uint8_t> image_;
    uint32_t sectors_;
    image_bytes source_;
    bool fail_open_ = false;
    bool fail_toc_ = false;
    bool ejected_ = false;
    bool reads_ahead_ = false;
    bool swap_pending_ = false;  // swapped, not yet reported by disc_changed
    bool swap_reported_ = false;
    int change_checks_ = 0;
    std::function<bool(uint64_t, const raw_read_args &)> fail_read_;
    std::function<uint32_t(uint32_t)> short_;
    uint64_t reads_ = 0;
    int open_handles_ = 0;
    int closes_ = 0;
    std::vector<drive_call> calls_;
};

// A disc of `track_sectors.size()` audio tracks of those lengths, track 1 at LBA 0 unless
// first_lba says otherwise, each sector filled with a pattern that names its own address,
// so that any misplaced byte shows.
std::shared_ptr<memory_drive> make_pattern_disc(const std::vector<uint32_t> &track_sectors,
                                                uint8_t first_track = 1, uint32_t first_lba = 0);
// The pattern byte at `offset` within sector `lba`.
uint8_t pattern_byte(uint32_t lba, uint32_t offset);

}  // namespace cda_platform
