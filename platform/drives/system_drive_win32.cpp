// Windows: "\\.\X:", the system's own drive of that letter, as a drive of the table, so that
// a host can show the track files of a real drive (under Wine, of the drive Wine serves).
#include "system_drive_win32.h"

#include <cstring>
#include <mutex>

#include "cd_da.h"
#include "failure.h"

namespace cda_platform {

namespace {

class system_drive : public cd_drive {
public:
    explicit system_drive(std::string path) : path_(std::move(path)) {}

    bool open(const open_args &) override { return true; }
    void close() override {}

    bool read_toc(CDROM_TOC *toc) override
    {
        CDROM_TOC answer;
        DWORD returned = 0;
        if (!request(IOCTL_CDROM_READ_TOC, nullptr, 0, &answer, sizeof answer, &returned))
            return false;
        *toc = answer;
        std::lock_guard<std::mutex> lock(mutex_);
        toc_ = answer;
        have_toc_ = true;
        changed_ = false;  // the table of the disc now in the drive
        return true;
    }

    // A drive pays its latency on every request: handles read ahead, within the track of
    // the table last read.
    uint32_t read_ahead_end(uint32_t lba) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (no_change_check_)
                return 0;
            if (have_toc_)
                return track_end_after(toc_, lba);
        }
        CDROM_TOC toc;
        return read_toc(&toc) ? track_end_after(toc, lba) : 0;
    }

    // The system's check (a handle opened, one request, closed), asked once a read that
    // reached the drive: fails once the disc has changed or the tray stands open. A drive
    // that does not answer it at all is read ahead no more: what it held could be another
    // disc's.
    bool disc_changed() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (no_change_check_)
                return false;  // a drive that cannot say is asked no more
        }
        DWORD returned = 0, failure = 0;
        if (request(IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, &failure))
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure == ERROR_INVALID_FUNCTION || failure == ERROR_NOT_SUPPORTED) {
            no_change_check_ = true;
            return false;
        }
        have_toc_ = false;
        changed_ = true;
        return true;
    }

    int64_t read_raw(const raw_read_args &args, void *out) override
    {
        RAW_READ_INFO info;
        std::memset(&info, 0, sizeof info);
        info.DiskOffset.QuadPart = static_cast<LONGLONG>(args.disk_offset);
        info.SectorCount = args.sector_count;
        info.TrackMode = static_cast<TRACK_MODE_TYPE>(args.track_mode);
        DWORD returned = 0;
        if (!request(IOCTL_CDROM_RAW_READ, &info, sizeof info, out, args.out_length, &returned))
            return -1;
        return returned;
    }

    // The system's drive is asked, as the module's own failed request may not have come
    // through here.
    std::string failure_reason() override
    {
        DWORD returned = 0;
        DWORD error = 0;
        if (!request(IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, &error) &&
            error == ERROR_NOT_READY)
            return DRIVE_NOT_READY;
        std::lock_guard<std::mutex> lock(mutex_);
        return changed_ ? DISC_CHANGED : "";
    }

private:
    // One handle a request: the drive's disc may change between them.
    // *error gets the system's error code where the request fails.
    bool request(DWORD code, void *in, DWORD in_size, void *out, DWORD out_size, DWORD *returned,
                 DWORD *error = nullptr)
    {
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (error)
                *error = GetLastError();
            return false;
        }
        BOOL ok = DeviceIoControl(h, code, in, in_size, out, out_size, returned, nullptr);
        if (!ok && error)
            *error = GetLastError();
        CloseHandle(h);
        return ok != 0;
    }

    const std::string path_;
    std::mutex mutex_;
    CDROM_TOC toc_;  // the table last read, where have_toc_
    bool have_toc_ = false;
    bool no_change_check_ = false;  // the drive does not answer the system's check
    bool changed_ = false;  // the check failed since the table was last read
};

}  // namespace

bool is_system_device_path(const std::string &source)
{
    return drive_letter_of_device_path(source.c_str()) != 0;
}

std::shared_ptr<cd_drive> open_system_drive(const std::string &path, std::string *error)
{
    auto drive = std::make_shared<system_drive>(path);
    CDROM_TOC toc;
    if (!drive->read_toc(&toc)) {
        fail(error, "cannot read the table of contents of the drive '" + path + "'");
        return nullptr;
    }
    return drive;
}

}  // namespace cda_platform
