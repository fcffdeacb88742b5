// What cda-play needs from the operating system's terminals, one implementation per system:
// telling one, its width, and the keys typed on it.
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

// Standard input in single-key mode (no line editing, no echo), for the player's keys:
// false where it is no terminal or cannot be set so. restore_terminal() puts back the
// settings it had; it is safe to call when nothing was changed.
bool start_terminal_keys();
void restore_terminal();
// The bytes typed so far, without waiting: how many went into `bytes`, 0 for none.
size_t read_typed(char *bytes, size_t room);

}  // namespace cda_play
