// What cda-play needs from the operating system's terminals, one implementation per system:
// telling one, its width, what it can show, the keys typed on it, and the job control of
// the shell it was started from.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace cda_play {

bool is_terminal(std::FILE *stream);
bool is_terminal_descriptor(int fd);
// The width in columns of the terminal `stream` writes to, or 0 where it does not say.
int terminal_columns(std::FILE *stream);
// The columns a terminal gives to UTF-8 text: two for a wide character (CJK), none for a
// combining one, one for the others and for what the system cannot tell.
size_t text_columns(const std::string &utf8);

// Whether a line can be erased with ESC [ K: not on TERM=dumb, an unknown or no TERM (there
// a line is written over with spaces).
bool terminal_erases();
// Whether the user's locale writes UTF-8; else the status line keeps to ASCII.
bool terminal_shows_utf8();

// Standard input in single-key mode (no line editing, no echo), for the player's keys:
// false where it is no terminal or cannot be set so. restore_terminal() puts back the
// settings it had; it is safe to call when nothing was changed.
bool start_terminal_keys();
void restore_terminal();
// The bytes typed so far, without waiting: how many went into `bytes`, 0 for none.
size_t read_typed(char *bytes, size_t room);
// Waits up to `ms` milliseconds for a key (or a signal): whether one was typed.
bool wait_typed(int ms);
// The descriptor keys are typed on, which a wait for the sound device also watches.
int typed_descriptor();

// Job control: whether this process owns the terminal now (its process group is the
// foreground one); a background process that sets the terminal's mode is stopped.
bool in_foreground();
// From here on, a stop asked from the terminal (Ctrl-Z, SIGTSTP) is only noted, so that
// the player can set the terminal back and hold its sound first; a change of the
// terminal's size is noted too.
void watch_job_control();
// Whether a stop was asked since the last call; stop_now() then stops the process as the
// signal would have, returning once it is continued.
bool stop_asked();
void stop_now();
// Whether the terminal changed size since the last call.
bool terminal_resized();

}  // namespace cda_play
