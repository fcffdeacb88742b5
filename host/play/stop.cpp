/*
 * Keeps the first stop request in one flag that a signal handler sets and long loops poll.
 */
#include "stop.h"

#include <csignal>

namespace cda_play {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

}  // namespace

void request_stop(int signal)
{
    // Later signals do not change the recorded one. A value of 0 or less becomes 1, since 0 means
    // no stop.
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

}  // namespace cda_play
