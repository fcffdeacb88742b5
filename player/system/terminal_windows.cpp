#include "terminal_io.h"

#include <windows.h>
#include <io.h>

namespace cda_play {

bool is_terminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

bool is_terminal_descriptor(int fd)
{
    return _isatty(fd) != 0;
}

int terminal_columns(std::FILE *stream)
{
    CONSOLE_SCREEN_BUFFER_INFO console;
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &console))
        return 0;
    return console.srWindow.Right - console.srWindow.Left + 1;
}

size_t text_columns(const std::string &utf8)
{
    // A column a character: the console's own widths are not known here.
    size_t columns = 0;
    for (char c : utf8)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// The console is told nothing: it shows the line as written, with \r and spaces.
bool terminal_erases()
{
    return false;
}

bool terminal_shows_utf8()
{
    return GetConsoleOutputCP() == CP_UTF8;
}

// The Windows build plays no sound, so it takes no keys and has no job control.
bool start_terminal_keys()
{
    return false;
}

void restore_terminal() {}

size_t read_typed(char *, size_t)
{
    return 0;
}

bool wait_typed(int ms)
{
    Sleep(static_cast<DWORD>(ms));
    return false;
}

int typed_descriptor()
{
    return -1;
}

bool in_foreground()
{
    return true;
}

void watch_job_control() {}

bool stop_asked()
{
    return false;
}

void stop_now() {}

bool terminal_resized()
{
    return false;
}

}  // namespace cda_play
