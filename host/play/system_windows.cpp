/*
 * Wraps the few Windows calls the player needs, through Win32 and the C runtime. load_library and
 * replace_file report failure by their result and put last_error_text's words in *error, so
 * callers never deal with Windows error codes.
 */
#include "system.h"

#include <windows.h>
#include <io.h>

#include "drives.h"
#include "import_redirect_win32.h"

namespace cda_play {

namespace {

std::string last_error_text()
{
    char text[512];
    // Read before any other Win32 call, which could replace the thread's last error.
    DWORD code = GetLastError();
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             text, sizeof text, nullptr);
    // System messages end in a line break, trimmed here so the text can stand inside a longer one.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

}  // namespace

void *load_library(const std::string &path, std::string *error)
{
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        *error = last_error_text();
    else if (!system_device_mounted() && !redirect_device_imports(library, error))
        return nullptr;
    return reinterpret_cast<void *>(library);
}

void *library_symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string program_directory()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result as long as the buffer means the path was cut off, which would give a wrong
    // directory, so it counts as failure.
    if (n == 0 || n >= sizeof path)
        return {};
    std::string exe(path, n);
    size_t slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

char path_separator()
{
    return '\\';
}

bool is_terminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

long process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

bool replace_file(const std::string &from, const std::string &to, std::string *error)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    *error = last_error_text();
    return false;
}

}  // namespace cda_play
