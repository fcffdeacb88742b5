// What the command line asks of every track a command plays or writes: how often a read
// is asked again, what becomes of sectors that cannot be read, and de-emphasis.
#pragma once

#include "options.h"
#include "track_player.h"

namespace cda_play {

// Played, a track plays on past what cannot be read and is heard de-emphasised where its
// flag says it was pre-emphasised (unless --no-deemphasis). Written into files, it keeps
// the disc's samples (unless --deemphasis) and fails where a read fails (unless
// --skip-unreadable). Takes job->track and job->outputs as they are set.
void apply_play_options(const play_options &o, track_job *job);

}  // namespace cda_play
