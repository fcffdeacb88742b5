// cda-play as a function: the command line in, the exit status out. main() calls it; the
// tests call it too, in a process whose drives they mounted themselves.
#pragma once

#include <cstdio>

#include "commands.h"

namespace cda_play {

// --info, --list, --help and --version go to `out` (and so does the audio of an output
// named "-", through standard output); errors, the progress bar (when `err` is a terminal)
// and the summary lines to `err`.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

}  // namespace cda_play
