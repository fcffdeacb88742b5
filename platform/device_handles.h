// Inside the device layer: the drive a handle of CreateFileA was opened on.
#pragma once

#include <memory>

#include "cd_drive.h"

namespace cda_platform {

// None for a handle that create_file did not give or close_handle took back.
std::shared_ptr<cd_drive> handle_drive(HANDLE handle);

}  // namespace cda_platform
