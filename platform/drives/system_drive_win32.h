// Windows only: the system's own CD drives as drives of the table. Every `error` pointer may
// be null (failure.h).
#pragma once

#include <memory>
#include <string>

#include "cd_drive.h"

namespace cda_platform {

// "\\.\X:" (any letter): a device path of the system.
bool is_system_device_path(const std::string &source);
// The drive that the system serves under that path, asked through kernel32 on every use.
// None, with a reason, when its table of contents cannot be read.
std::shared_ptr<cd_drive> open_system_drive(const std::string &path, std::string *error);

}  // namespace cda_platform
