// The signals that stop cda-play: a handler records one, the long loops and the blocked
// writes look at it.
#pragma once

namespace cda_play {

// Asks a running run() to stop: it fails with the exit status 128 + signal, leaving no
// output behind. Safe to call from a signal handler.
void request_stop(int signal);
// The signal asked to stop with, or 0.
int stop_signal();
void clear_stop();

}  // namespace cda_play
