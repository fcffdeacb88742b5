// Windows builds serve their disc images without libcdio, and the system's own drives.
#include "bin_cue_drive.h"
#include "device_table.h"
#include "system_drive_win32.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error) {
    if (is_system_device_path(source))
        return open_system_drive(source, error);
    return open_bin_cue(source, error);
}

}  // namespace cda_platform
