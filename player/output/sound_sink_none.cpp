// The build without a sound output: cda-play writes files only.
#include "failure.h"
#include "sound_sink.h"

namespace cda_play {

const bool SOUND_OUTPUT_BUILT = false;
const char DEFAULT_SOUND_DEVICE[] = "";

namespace {

class no_sound_sink : public sink {
public:
    bool write_samples(const int16_t *, size_t, const audio_format &, std::string *error) override
    {
        return cda_platform::fail(
            error, "cannot play: this build plays no sound; write a file with --out FILE.wav");
    }
};

}  // namespace

std::unique_ptr<sink> make_sound_sink(const std::string &)
{
    return std::make_unique<no_sound_sink>();
}

}  // namespace cda_play
