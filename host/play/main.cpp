// cda-play: plays an audio-CD track through the module the way the host does.
#include <csignal>
#include <cstdio>

#include "play.h"

namespace {

void on_signal(int)
{
    cda_play::request_stop();
}

}  // namespace

int main(int argc, char **argv)
{
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    return cda_play::run(argc, argv, stdout, stderr);
}
