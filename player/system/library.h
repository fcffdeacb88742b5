// What cda-play needs from the operating system to run the module, one implementation per
// system: loading it, finding its exports, and finding the program's own directory.
#pragma once

#include <string>

namespace cda_play {

// The loaded library, or none with a reason in *error. Never unloaded: the host's
// libraries keep pointers into it for as long as the process runs.
void *load_library(const std::string &path, std::string *error);
// The address of an exported function, or none.
void *library_symbol(void *library, const char *name);
// Makes the drives mounted here serve a loaded module's device calls. False, with a
// reason, when that cannot be done. Where only system devices are mounted, the system
// serves them itself through the module's imports as they shipped.
bool serve_device_calls(void *module, bool only_system_devices, std::string *error);

// The directory that holds the running program, without a final separator; empty when
// the system does not tell.
std::string program_directory();

}  // namespace cda_play
