// Builds without libsndfile (Windows) read raw images only.
#include "failure.h"
#include "image_source.h"
#include "quoted_text.h"

namespace cda_platform {

std::unique_ptr<image_source> open_sound_file(image_file, const std::string &path,
                                              std::string *error)
{
    fail(error,
         quoted_text(path) +
             ": WAVE, AIFF and FLAC files are not read by this build (it has no libsndfile)");
    return nullptr;
}

}  // namespace cda_platform
