// Windows builds serve their disc images without libcdio.
#include "bin_cue_drive.h"
#include "device_table.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error) {
    return open_bin_cue(source, error);
}

}  // namespace cda_platform
