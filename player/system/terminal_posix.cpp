#include "terminal_io.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>

namespace cda_play {

bool is_terminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

bool is_terminal_descriptor(int fd)
{
    return isatty(fd) == 1;
}

int terminal_columns(std::FILE *stream)
{
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

size_t text_columns(const std::string &utf8)
{
    // The widths of a UTF-8 locale, whatever locale the user runs: the names are UTF-8.
    static const locale_t wide = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    locale_t before = wide ? uselocale(wide) : nullptr;
    size_t columns = 0;
    std::mbstate_t state{};
    for (size_t i = 0; i < utf8.size();) {
        wchar_t c;
        size_t n = wide ? std::mbrtowc(&c, utf8.data() + i, utf8.size() - i, &state) : 1;
        if (n == 0 || n > utf8.size() - i) {  // NUL, or not UTF-8: a byte, a column
            state = {};
            n = 1;
            columns++;
        } else {
            int width = wide ? wcwidth(c) : 1;
            columns += width < 0 ? 1 : static_cast<size_t>(width);
        }
        i += n;
    }
    if (before)
        uselocale(before);
    return columns;
}

namespace {

bool terminal_saved = false;
struct termios saved_terminal;

}  // namespace

bool start_terminal_keys()
{
    if (terminal_saved || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0)
        return terminal_saved;
    struct termios keys = saved_terminal;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 0;  // a read returns at once, with what was typed or nothing
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0)
        return false;
    terminal_saved = true;
    return true;
}

void restore_terminal()
{
    if (terminal_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_saved = false;
}

size_t read_typed(char *bytes, size_t room)
{
    ssize_t got = read(STDIN_FILENO, bytes, room);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace cda_play
