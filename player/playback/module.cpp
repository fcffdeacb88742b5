/*
 * Gets the module running inside this process. start_host registers the library's decoders, loads
 * the module, connects its device calls and then calls its open function; a failure at any step
 * ends the start with a reason. default_module_path only chooses a path and loads nothing.
 */
#include "module.h"

#include "drives.h"
#include "failure.h"
#include "files.h"
#include "host.h"
#include "library.h"
#include "plugin_entry.h"

// The Windows build installs nothing: the folder it has always looked in.
#ifndef CDA_MODULE_DIR_FROM_BINDIR
#define CDA_MODULE_DIR_FROM_BINDIR "..\\lib\\cda"
#endif

namespace cda_play {

std::string default_module_path()
{
    std::string dir = program_directory();
    if (dir.empty())
        return "cda.plg";
    char s = path_separator();
    std::string beside = dir + s + "cda.plg";
    // Where `make install` puts it: the private libdir, as the build names it from the bindir.
    std::string installed = dir + s + CDA_MODULE_DIR_FROM_BINDIR + s + "cda.plg";
    // The installed copy is taken only when nothing lies beside the program. With neither file
    // there, the path beside it is returned.
    return !file_exists(beside) && file_exists(installed) ? installed : beside;
}

bool start_host(const std::string &path, std::string *error)
{
    static std::string started;
    // Static, so that the address given to the module stays valid after this call returns.
    static plugin_callback slot = nullptr;
    if (!started.empty()) {
        if (started == path)
            return true;
        return cda_platform::fail(error, "the host has loaded '" + started + "' already");
    }
    avcodec_register_all();
    std::string reason;
    void *module = load_library(path, &reason);
    if (!module) {
        return cda_platform::fail(error, "cannot load the module '" + path + "': " + reason);
    }
    if (!serve_device_calls(module, only_system_devices_mounted(), &reason)) {
        return cda_platform::fail(error, "cannot load the module '" + path + "': " + reason);
    }
    auto open = reinterpret_cast<plugin_open_function>(library_symbol(module, PLUGIN_OPEN_NAME));
    if (!open) {
        return cda_platform::fail(error, "'" + path + "' is no module: it exports no plugin_open");
    }
    int result = open(&slot);
    if (result != 0) {
        return cda_platform::fail(error, "the module's plugin_open failed (" +
                                             std::to_string(result) + ")");
    }
    // Set last: after a failed start it is still empty, and the next call goes through all the
    // steps again.
    started = path;
    return true;
}

}  // namespace cda_play
