#include "library.h"

#include <windows.h>

#include "failure.h"
#include "import_redirect_win32.h"

namespace cda_play {

namespace {

std::string last_error_text()
{
    char text[512];
    DWORD code = GetLastError();
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

}  // namespace

void *load_library(const std::string &path, std::string *error)
{
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        cda_platform::fail(error, last_error_text());
    return reinterpret_cast<void *>(library);
}

bool serve_device_calls(void *module, bool only_system_devices, std::string *error)
{
    // System drives ("\\.\D:") alone are served by kernel32 itself, through the imports as
    // shipped.
    return only_system_devices ||
           cda_platform::redirect_device_imports(static_cast<HMODULE>(module), error);
}

void *library_symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string program_directory()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return {};
    std::string exe(path, n);
    size_t slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace cda_play
