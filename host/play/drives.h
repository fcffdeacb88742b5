// The drives cda-play serves track files from.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace cda_play {

// Opens each source and mounts it under its letter.
bool mount_drives(const std::vector<drive_option> &drives, std::string *error);

// Whether a mounted source is a device of the system ("\\.\D:", Windows): the module then
// reaches the system's drives through its own imports, which stay as they shipped.
bool system_device_mounted();

// For a track path that begins with a drive letter ("D:\Track02.cda"): the drive is
// mounted (from --drive or the environment) and its disc has that track file. Other
// paths are ordinary files and pass.
bool check_track_drive(const std::string &track_file, std::string *error);

}  // namespace cda_play
