// cda-play as a function: the command line in, the exit status out. main() calls it; the
// tests call it too, in a process whose drives they mounted themselves.
#pragma once

#include <cstdio>

namespace cda_play {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_RUNTIME = 1;
constexpr int EXIT_USAGE = 2;

// --info goes to `out`, --help to `out`; errors, the progress bar (when `err` is a
// terminal) and the summary line to `err`.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

// Asks a running run() to stop: it fails as interrupted, leaving no output behind. Safe to
// call from a signal handler.
void request_stop();

}  // namespace cda_play
