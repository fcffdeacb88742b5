// The signals that stop cda-play: a handler records one, the long loops and the blocked
// writes look at it.
#pragma once

#include <string>

namespace cda_play {

// Asks a running run() to stop: it fails with the exit status 128 + signal, leaving no
// output behind. Safe to call from a signal handler.
void request_stop(int signal);
// The signal asked to stop with, or 0.
int stop_signal();
void clear_stop();
// "SIGINT" and the other stop signals of the system by name, any other as "signal N".
std::string signal_name(int signal);

}  // namespace cda_play
