// The drive a source names: a disc image (.cue/.bin, cdrdao .toc, .nrg) or a CD device such
// as /dev/sr0. One open_drive for each system, side by side in the facade's folder
// (open_drive_posix.cpp, open_drive_win32.cpp); both read the image files as
// images/source_dispatch.h does and differ in what else they take. Every `error` and `notes`
// pointer may be null (failure.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// None, with a reason in *error, when it cannot be opened. The parts of an image are only
// ever regular files: a FIFO, a device or a folder among them is refused by name. What
// opening found worth telling the user though the source opened (a file read in place of
// one a sheet names, a file that ends inside a sector) is added to *notes, one line each,
// for the program to show: the device layer prints nothing.
std::shared_ptr<cd_drive> open_drive(const std::string &source, std::string *error,
                                     std::vector<std::string> *notes);
// The same without the notes.
inline std::shared_ptr<cd_drive> open_drive(const std::string &source, std::string *error)
{
    return open_drive(source, error, nullptr);
}

// The system's CD drives as a source names them, in the order the system lists them: the
// devices libcdio's scan finds (/dev/cdrom, /dev/sr0...), or on Windows "\\.\E:" for each
// drive letter of a CD drive. Empty where there is none; empty, with the reason, where the
// system cannot be scanned (libcdio missing).
std::vector<std::string> system_cd_drives(std::string *error);

}  // namespace cda_platform
