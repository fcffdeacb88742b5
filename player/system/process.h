// What cda-play needs from the operating system about its own process, one implementation
// per system: its number, its standard descriptors, waiting, and the signals that stop it.
#pragma once

namespace cda_play {

long process_id();
// Where standard input, output or error is closed, a placeholder that cannot be written
// takes its number, so that no file opened later becomes one of them by chance.
void guard_standard_descriptors();
// Waits that many milliseconds, or less where a signal arrives.
void sleep_ms(int ms);

// SIGHUP, SIGPIPE, SIGINT and SIGTERM where the system has them, none restarting the
// call it interrupts; one that the process was started with ignored stays ignored.
void on_stop_signals(void (*handler)(int));

}  // namespace cda_play
