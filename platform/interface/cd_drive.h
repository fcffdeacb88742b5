// A CD drive as the device layer sees it: a table of contents and raw reads of audio
// sectors. The Win32 entry points (device_layer.h) serve "\\.\X:" from drives mounted
// under drive letters; each back-end fills in this interface in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cd_da.h"
#include "disc_text.h"
#include "windows_cd.h"

namespace cda_platform {

using ::LEADOUT_TRACK;
using ::PREGAP_FRAMES;
using ::SECTOR_BYTES;

// What CreateFileA was asked, as the drive sees it.
struct open_args {
    std::string path;
    uint32_t access = 0;
    uint32_t share_mode = 0;
    uint32_t creation = 0;
    uint32_t flags = 0;
};

// What IOCTL_CDROM_RAW_READ was asked.
struct raw_read_args {
    uint64_t disk_offset = 0;  // as Windows gives it: the sector times 2,048, in bytes
    uint32_t sector_count = 0;
    uint32_t track_mode = 0;
    uint32_t out_length = 0;
};

// The first start of an entry of a table after `lba` (the next track or the lead-out), or
// 0 when `lba` lies at or past the lead-out or the table is damaged.
uint32_t track_end_after(const CDROM_TOC &toc, uint32_t lba);

class cd_drive {
public:
    virtual ~cd_drive() = default;

    // CreateFileA on the drive's device: false gives INVALID_HANDLE_VALUE.
    virtual bool open(const open_args &args) = 0;
    // CloseHandle on one of the drive's handles.
    virtual void close() = 0;
    // IOCTL_CDROM_READ_TOC into *toc: false when the request fails; *toc is then left
    // untouched.
    virtual bool read_toc(CDROM_TOC *toc) = 0;
    // IOCTL_CDROM_RAW_READ into out (args.out_length bytes): the bytes placed, or -1 when
    // the request fails (buffer too small, sectors outside the disc, a drive fault).
    virtual int64_t read_raw(const raw_read_args &args, void *out) = 0;

    // The files the drive reads: a disc image's sheet and every file it names, or the
    // device node; none where it reads no file of its own. A host keeps its outputs apart
    // from these.
    virtual std::vector<std::string> files() const { return {}; }
    // The names the disc image carries; none where it carries none.
    virtual disc_text text() const { return {}; }
    // After a request failed: why, where the drive can tell (DRIVE_NOT_READY, say); empty
    // where it cannot.
    virtual std::string failure_reason() { return {}; }

    // For drives whose every command costs the drive's latency (CD devices), which each
    // handle then reads ahead of its requests (read_ahead.h): the sector after the last one
    // a read ahead from `lba` may ask for (the end of its track, the lead-out at the
    // latest), or 0 where nothing is read ahead.
    virtual uint32_t read_ahead_end(uint32_t lba)
    {
        (void)lba;
        return 0;
    }
    // Asked once after each read that reaches the drive, never for what a
    // handle serves from what it holds: whether the disc may have changed (the tray opened,
    // another disc) since the drive was last asked. Then the sectors just read may be the
    // new disc's: they are dropped with what the handle holds, and the request fails.
    virtual bool disc_changed() { return false; }
};

// A drive's answer when it has no disc to read.
inline constexpr char DRIVE_NOT_READY[] = "the drive is not ready: no disc, or its tray is open";
// A drive's answer once its disc was changed under the table of contents it gave.
inline constexpr char DISC_CHANGED[] = "the disc was changed";

// A drive whose disc never changes: a table of contents read once and a fixed size. Its
// back-ends only read sectors, after the common checks have passed.
class fixed_disc_drive : public cd_drive {
public:
    fixed_disc_drive(const CDROM_TOC &toc, uint32_t disc_sectors)
        : toc_(toc), disc_sectors_(disc_sectors)
    {
    }

    bool open(const open_args &) override { return true; }
    void close() override {}
    bool read_toc(CDROM_TOC *toc) override;
    int64_t read_raw(const raw_read_args &args, void *out) override;

protected:
    // The end of the track that holds lba (read_ahead_end for a device behind it).
    uint32_t track_end(uint32_t lba) const { return track_end_after(toc_, lba); }
    // Reads `count` (one or more) sectors from `lba` into out: false on a fault.
    virtual bool read_sectors(uint32_t lba, uint32_t count, uint8_t *out) = 0;

private:
    const CDROM_TOC toc_;
    const uint32_t disc_sectors_;
};

// One track of a table of contents, as a back-end describes its disc.
struct track_layout {
    uint32_t start_lba;
    bool data = false;  // control bit 0x04
    uint8_t number = 0;  // 0: one more than the track before it (or first_track)
    uint8_t flags = 0;  // the other control bits: TOC_PRE_EMPHASIS, TOC_COPY_PERMITTED...
};

// The control bits of a table's entry besides the data bit (0x04), as a disc's
// sub-channel gives them and IOCTL_CDROM_READ_TOC reports them.
inline constexpr uint8_t TOC_PRE_EMPHASIS = 0x1;
inline constexpr uint8_t TOC_COPY_PERMITTED = 0x2;
inline constexpr uint8_t TOC_FOUR_CHANNEL = 0x8;
inline constexpr uint8_t TOC_AUDIO_FLAGS = TOC_PRE_EMPHASIS | TOC_COPY_PERMITTED | TOC_FOUR_CHANNEL;

// A CDROM_TOC as Windows fills it: big-endian length, entries with minutes, seconds and
// frames carrying the 150-frame offset, and the lead-out entry (0xAA) after the last track.
// A track reader finds track n as entry n - FirstTrack, so a number that an image skips
// (a sheet with tracks 1 and 3) gets an entry of no sectors at the next track's start:
// no track file, and the track before it ends where it should.
CDROM_TOC make_toc(uint8_t first_track, const std::vector<track_layout> &tracks,
                   uint32_t leadout_lba);

// The sector address of an entry's minutes, seconds and frames.
uint32_t toc_entry_lba(const TRACK_DATA &entry);

// The common checks of a raw read against a disc of disc_sectors sectors: the sector
// count fits the output buffer and the sectors lie on the disc. Back-ends call it first.
bool raw_read_valid(const raw_read_args &args, uint32_t disc_sectors);

}  // namespace cda_platform
