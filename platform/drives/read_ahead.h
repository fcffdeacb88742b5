// Read-ahead for the drives whose every command costs the drive's latency (CD devices): one
// a handle, so that what one reader holds never answers another's requests.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// The most sectors one read ahead asks for: the sr driver's limit for CD-DA.
constexpr uint32_t MAX_READ_AHEAD_SECTORS = 75;

class read_ahead {
public:
    // A raw read as drive.read_raw answers it. A request for the sectors that follow the
    // last ones read is served from one read of up to 75 sectors, ending at the end of its
    // track at the latest; when that read fails, the request goes to the drive as it came,
    // and so do the requests within the failed range, so that a bad sector fails its own
    // request only and a retry reaches the drive. The drive is asked whether its disc
    // changed once after each read that reaches it, not for what is served from what is
    // held: a swap may deliver at most one read ahead (75 sectors) of the old disc, and
    // never a sector of the new one, as the read after the swap fails with all it held, and
    // so does every later request of the handle.
    int64_t read(cd_drive &drive, const raw_read_args &args, void *out);

private:
    int64_t exact(cd_drive &drive, const raw_read_args &args, void *out, uint32_t lba);
    // A read the drive answers, failed where its disc changed since it was last asked.
    int64_t from_drive(cd_drive &drive, const raw_read_args &args, void *out);

    std::mutex mutex_;
    std::vector<uint8_t> held_;
    uint32_t first_ = 0, count_ = 0;  // the sectors held
    uint32_t next_ = UINT32_MAX;  // the sector after the last request served
    uint32_t exact_until_ = 0;  // the end of the last read ahead that failed
    bool changed_ = false;  // the drive reported a change: every later request fails
};

}  // namespace cda_platform
