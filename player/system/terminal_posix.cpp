#include "terminal_io.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "ascii_case.h"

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

std::string lower(const char *text)
{
    std::string out(text);
    for (char &c : out)
        c = cda_platform::ascii_lower(c);
    return out;
}

}  // namespace

bool terminal_erases()
{
    const char *term = std::getenv("TERM");
    if (!term || !*term)
        return false;
    std::string name = lower(term);
    if (name == "dumb" || name == "unknown")
        return false;
    // The VT50 and VT52 erase with ESC K, not the VT100's ESC [ K (the VT5xx do).
    if ((name.compare(0, 4, "vt50") == 0 || name.compare(0, 4, "vt52") == 0) &&
        (name.size() == 4 || name[4] == '-'))
        return false;
    // The families that follow the VT100 in erasing to the line's end; any other is
    // written over with spaces, which every terminal can show.
    static const char *const erasing[] = {
        "xterm",      "screen",    "tmux",        "rxvt",   "linux",   "vt1",
        "vt2",        "vt3",       "vt4",         "vt5",    "ansi",    "konsole",
        "gnome",      "alacritty", "kitty",       "foot",   "st",      "putty",
        "cygwin",     "wezterm",   "iterm",       "eterm",  "aterm",   "mlterm",
        "terminator", "contour",   "ms-terminal", "rio",    "ghostty", "vte",
        "xfce",       "mintty",    "cons25",      "pcansi", "interix", "wsvt"};
    for (const char *family : erasing)
        if (name.compare(0, std::strlen(family), family) == 0)
            return true;
    return false;
}

bool terminal_shows_utf8()
{
    // The user's locale as the environment names it, without making it this process's.
    locale_t user = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (user) {
        bool utf8 = lower(nl_langinfo_l(CODESET, user)) == "utf-8";
        freelocale(user);
        return utf8;
    }
    // A locale named but not installed: its name tells the charset.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value) {
            std::string name = lower(value);
            return name.find("utf-8") != std::string::npos ||
                   name.find("utf8") != std::string::npos;
        }
    }
    return false;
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

bool wait_typed(int ms)
{
    struct pollfd typed = {STDIN_FILENO, POLLIN, 0};
    return poll(&typed, 1, ms) > 0 && (typed.revents & POLLIN);
}

int typed_descriptor()
{
    return STDIN_FILENO;
}

bool in_foreground()
{
    pid_t owner = tcgetpgrp(STDIN_FILENO);
    return owner != -1 && owner == getpgrp();
}

namespace {

volatile sig_atomic_t stop_noted = 0;
volatile sig_atomic_t resize_noted = 0;

void note_stop(int)
{
    stop_noted = 1;
}

void note_resize(int)
{
    resize_noted = 1;
}

void catch_signal(int number, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // a wait returns at once, so that the note is seen
    sigaction(number, &action, nullptr);
}

}  // namespace

void watch_job_control()
{
    // A stop that the shell started this process with ignored stays ignored.
    struct sigaction before;
    if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        catch_signal(SIGTSTP, note_stop);
    catch_signal(SIGWINCH, note_resize);
}

bool stop_asked()
{
    if (!stop_noted)
        return false;
    stop_noted = 0;
    return true;
}

void stop_now()
{
    restore_terminal();
    // The signal's own action, so that the shell sees the job stopped as by Ctrl-Z.
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Continued (fg or bg): stops are noted again.
    catch_signal(SIGTSTP, note_stop);
}

bool terminal_resized()
{
    if (!resize_noted)
        return false;
    resize_noted = 0;
    return true;
}

}  // namespace cda_play
