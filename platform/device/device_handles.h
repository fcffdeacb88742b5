// Inside the device layer: the drive a handle of CreateFileA was opened on.
#pragma once

#include <memory>

#include "cd_drive.h"
#include "read_ahead.h"

namespace cda_platform {

// What a handle of create_file holds: its drive, and what it read ahead of its requests.
struct open_handle {
    std::shared_ptr<cd_drive> drive;
    std::shared_ptr<read_ahead> ahead;
};

// No drive for a handle that create_file did not give or close_handle took back.
open_handle handle_of(HANDLE handle);

}  // namespace cda_platform
