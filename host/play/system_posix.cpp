#include "system.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cda_play {

void *load_library(const std::string &path, std::string *error)
{
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        *error = dlerror();
    return library;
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

char path_separator()
{
    return '/';
}

bool is_terminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

long process_id()
{
    return static_cast<long>(getpid());
}

bool replace_file(const std::string &from, const std::string &to, std::string *error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *error = std::strerror(errno);
    return false;
}

}  // namespace cda_play
