/*
 * Chooses the module's path and starts the module, once per process. Starting loads the library,
 * sets up the serving of its device calls, and only then runs its entry point. The path of a
 * successful start is remembered and answers later calls.
 */
#include "module.h"

#include "drives.h"
#include "files.h"
#include "host.h"
#include "plugin_entry.h"
#include "library.h"

namespace cda_play {

std::string default_module_path()
{
    std::string dir = program_directory();
    if (dir.empty())
        return "cda.plg";
    char s = path_separator();
    std::string beside = dir + s + "cda.plg";
    // Where `make install` puts it: PREFIX/lib/cda beside PREFIX/bin.
    std::string installed = dir + s + ".." + s + "lib" + s + "cda" + s + "cda.plg";
    // The installed copy is taken only if it exists and none lies beside the program; with neither
    // there, the path beside the program is returned.
    return !file_exists(beside) && file_exists(installed) ? installed : beside;
}

bool start_host(const std::string &path, std::string *error)
{
    static std::string started;
    // Static because the module is given its address, which must stay valid after this function
    // returns.
    static plugin_callback slot = nullptr;
    if (!started.empty()) {
        // Paths are compared as text, so another spelling of the same file is refused.
        if (started == path)
            return true;
        *error = "the host has loaded '" + started + "' already";
        return false;
    }
    avcodec_register_all();
    std::string reason;
    void *module = load_library(path, &reason);
    if (!module) {
        *error = "cannot load the module '" + path + "': " + reason;
        return false;
    }
    if (!serve_device_calls(module, only_system_devices_mounted(), &reason)) {
        *error = "cannot load the module '" + path + "': " + reason;
        return false;
    }
    auto open = reinterpret_cast<plugin_open_function>(library_symbol(module, PLUGIN_OPEN_NAME));
    if (!open) {
        *error = "'" + path + "' is no module: it exports no plugin_open";
        return false;
    }
    int result = open(&slot);
    if (result != 0) {
        *error = "the module's plugin_open failed (" + std::to_string(result) + ")";
        return false;
    }
    // Set last, so that a start that failed is not taken for a loaded module.
    started = path;
    return true;
}

}  // namespace cda_play
