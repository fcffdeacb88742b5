// Windows builds serve their disc images without libcdio (cue sheets and cdrdao tables),
// and the system's own drives.
#include "device_table.h"
#include "file_source.h"
#include "image_drive.h"
#include "system_drive_win32.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error)
{
    return open_source(source, error, nullptr);
}

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error,
                                      std::vector<std::string> *notes)
{
    if (is_system_device_path(source))
        return open_system_drive(source, error);
    std::shared_ptr<cd_drive> drive;
    if (open_file_source(source, drive, error, notes) == file_source_kind::refused || drive)
        return drive;
    return image_failure(source,
                         "this build reads cue sheets (.cue), cdrdao tables (.toc), a .bin "
                         "beside its .cue, and CD drives (\\\\.\\D:) only",
                         error);
}

}  // namespace cda_platform
