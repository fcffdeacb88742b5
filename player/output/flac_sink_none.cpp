// Builds without libFLAC (Windows): no FLAC file, and --help says so.
#include "failure.h"
#include "flac_sink.h"

namespace cda_play {

bool flac_supported()
{
    return false;
}

bool open_flac_sink(const std::string &, const track_tags &, std::optional<uint64_t>,
                    std::unique_ptr<sink> *, std::string *error)
{
    return cda_platform::fail(error, "this build of cda-play writes no FLAC (it has no libFLAC)");
}

}  // namespace cda_play
