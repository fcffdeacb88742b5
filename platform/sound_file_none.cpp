// Builds without libsndfile (Windows) read raw images only.
#include "image_source.h"

namespace cda_platform {

std::unique_ptr<image_source> open_sound_file(const std::string &path, std::string *error)
{
    *error = "'" + path +
             "': WAVE, AIFF and FLAC files are not read by this build (it has no libsndfile)";
    return nullptr;
}

}  // namespace cda_platform
