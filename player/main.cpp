// cda-play: plays an audio-CD track through the module the way the host does.
#include <cstdio>

#include "process.h"
#include "run.h"
#include "stop.h"

int main(int argc, char **argv)
{
    cda_play::guard_standard_descriptors();
    cda_play::on_stop_signals(cda_play::request_stop);
    return cda_play::run(argc, argv, stdout, stderr);
}
