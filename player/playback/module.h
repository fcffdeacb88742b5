// The host's start-up: its own decoders first, then the module's plugin_open.
#pragma once

#include <string>

namespace cda_play {

// Registers the library's decoders, loads the module at `path` and calls its plugin_open
// with the address of a callback slot. Once per process: later calls with the same path
// succeed at once, as the host opens its plug-ins only once.
bool start_host(const std::string &path, std::string *error);

// cda.plg beside the running program, else in ../lib/cda/ from it (an installed one).
std::string default_module_path();

}  // namespace cda_play
