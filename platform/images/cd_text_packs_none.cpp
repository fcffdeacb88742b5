// Builds without libcdio (Windows) read no CD-Text.
#include "cd_text_packs.h"

#include "failure.h"

namespace cda_platform {

disc_text read_cd_text_packs(const uint8_t *, size_t, int, int)
{
    return {};
}

bool read_cd_text_file(const std::string &, int, int, disc_text *, std::string *error)
{
    return fail(error, "this build reads no CD-Text files (it has no libcdio)");
}

}  // namespace cda_platform
