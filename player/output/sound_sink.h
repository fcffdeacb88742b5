// The system's sound output as a sink, one implementation per system.
#pragma once

#include <memory>
#include <string>

#include "sink.h"

namespace cda_play {

// Whether this build plays sound at all (the Windows build writes files only).
extern const bool SOUND_OUTPUT_BUILT;
// The device played to when none is named.
extern const char DEFAULT_SOUND_DEVICE[];

// Plays to `device`, opened at the first samples for their channels and rate; where the
// device takes no more than two channels, more are mixed down to stereo. Its writes fail
// with a one-line reason where it cannot be opened or refuses the format, and give up
// (false, with no reason) when a stop signal arrives.
std::unique_ptr<sink> make_sound_sink(const std::string &device);

}  // namespace cda_play
