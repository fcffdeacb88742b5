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

// The Windows build plays no sound, so it takes no keys.
bool start_terminal_keys()
{
    return false;
}

void restore_terminal() {}

size_t read_typed(char *, size_t)
{
    return 0;
}

}  // namespace cda_play
