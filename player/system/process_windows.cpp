#include "process.h"

#include <windows.h>

#include <csignal>
#include <initializer_list>

namespace cda_play {

void guard_standard_descriptors()
{
    // The runtime gives a closed standard stream no descriptor that a file could take.
}

long process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

void on_stop_signals(void (*handler)(int))
{
    for (int s : {SIGINT, SIGTERM, SIGBREAK})
        if (std::signal(s, handler) == SIG_IGN)
            std::signal(s, SIG_IGN);
}

void sleep_ms(int ms)
{
    Sleep(static_cast<DWORD>(ms));
}

}  // namespace cda_play
