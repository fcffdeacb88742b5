// The build without a sound output: cda-play writes files only.
#include "sound_output.h"

namespace cda_play {

const bool SOUND_OUTPUT_BUILT = false;
const char DEFAULT_SOUND_DEVICE[] = "";

std::unique_ptr<sound_output> open_sound_output(const std::string &, int, int, std::string *error)
{
    *error = "cannot play: this build plays no sound; write a file with --out FILE.wav";
    return nullptr;
}

}  // namespace cda_play
