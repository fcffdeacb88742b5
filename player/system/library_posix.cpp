#include "library.h"

#include <dlfcn.h>
#include <unistd.h>

#include "runtime_library.h"

namespace cda_play {

void *load_library(const std::string &path, std::string *error)
{
    return cda_platform::load_runtime_library(path.c_str(), error);
}

bool serve_device_calls(void *, bool, std::string *)
{
    // The module's CreateFileA, DeviceIoControl and CloseHandle bound to the device layer's
    // when it was loaded.
    return true;
}

void *library_symbol(void *library, const char *name)
{
    return dlsym(library, name);
}

std::string program_directory()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace cda_play
