#include "stop.h"

#include <csignal>

namespace cda_play {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

}  // namespace

void request_stop(int signal)
{
    if (stop_requested == 0)
        stop_requested = signal > 0 ? signal : 1;
}

int stop_signal()
{
    return stop_requested;
}

void clear_stop()
{
    stop_requested = 0;
}

std::string signal_name(int signal)
{
    static const struct {
        int number;
        const char *name;
    } names[] = {
#ifdef SIGHUP
        {SIGHUP, "SIGHUP"},
#endif
#ifdef SIGPIPE
        {SIGPIPE, "SIGPIPE"},
#endif
#ifdef SIGBREAK
        {SIGBREAK, "SIGBREAK"},
#endif
        {SIGINT, "SIGINT"},     {SIGTERM, "SIGTERM"},
    };
    for (const auto &n : names)
        if (n.number == signal)
            return n.name;
    return "signal " + std::to_string(signal);
}

}  // namespace cda_play
