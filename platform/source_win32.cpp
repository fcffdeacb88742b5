// Windows builds serve their disc images without libcdio (cue sheets and cdrdao tables),
// and the system's own drives.
#include "bin_cue_drive.h"
#include "device_table.h"
#include "image_drive.h"
#include "sheet_text.h"
#include "system_drive_win32.h"
#include "toc_drive.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error)
{
    if (is_system_device_path(source))
        return open_system_drive(source, error);
    if (has_extension(source, ".cue"))
        return open_bin_cue(source, error);
    if (has_extension(source, ".toc"))
        return open_cdrdao_toc(source, error);
    return image_failure(source, "this build reads cue sheets (.cue) and cdrdao tables (.toc) only",
                         error);
}

}  // namespace cda_platform
