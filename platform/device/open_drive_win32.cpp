// open_drive on Windows: the disc images every build reads, without libcdio (no Nero
// images), and the system's own drives. Its POSIX twin: open_drive_posix.cpp.
#include <windows.h>

#include "source_dispatch.h"
#include "image_drive.h"
#include "open_drive.h"
#include "system_drive_win32.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_drive(const std::string &source, std::string *error,
                                     std::vector<std::string> *notes)
{
    if (is_system_device_path(source))
        return open_system_drive(source, error);
    std::shared_ptr<cd_drive> drive;
    if (dispatch_source(source, &drive, error, notes) == source_kind::refused || drive)
        return drive;
    return image_failure(source,
                         std::string("this build reads ") + IMAGE_FILES_READ +
                             ", and CD drives (\\\\.\\D:) only",
                         error);
}

std::vector<std::string> system_cd_drives(std::string *)
{
    std::vector<std::string> drives;
    DWORD letters = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!(letters & (1u << (letter - 'A'))))
            continue;
        char root[] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            drives.push_back(std::string("\\\\.\\") + letter + ":");
    }
    return drives;
}

}  // namespace cda_platform
