// What cda-play needs from the operating system, one file per system: loading the module,
// finding the program's own directory, telling a terminal, replacing a file.
#pragma once

#include <cstdio>
#include <string>

namespace cda_play {

// The loaded library, or none with a reason in *error. Never unloaded: the host's
// libraries keep pointers into it for as long as the process runs.
void *load_library(const std::string &path, std::string *error);
// The address of an exported function, or none.
void *library_symbol(void *library, const char *name);

// The directory that holds the running program, without a final separator; empty when
// the system does not tell.
std::string program_directory();
char path_separator();

bool is_terminal(std::FILE *stream);
long process_id();

// Moves `from` onto `to`, replacing whatever `to` was.
bool replace_file(const std::string &from, const std::string &to, std::string *error);

}  // namespace cda_play
