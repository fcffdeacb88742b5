// cda-read-after-failure [--plugin PATH] DRIVE_SOURCE TRACKFILE: opens the track through the module
// as the host does and reads packets until one fails; then reads once more, to show what the module
// asks the drive for after a failure. Prints "failed at packet N: RESULT" and "next read: RESULT".
// Exit status 0 when a packet failed, 1 when none did, 2 on misuse.
#include <cstdio>
#include <string>

#include "drives.h"
#include "host.h"
#include "module.h"

namespace {

int read_one(AVFormatContext *input)
{
    AVPacket packet;
    av_init_packet(&packet);
    int result = av_read_packet(input, &packet);
    av_free_packet(&packet);
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string module = cda_play::default_module_path();
    if (argc == 5 && std::string(argv[1]) == "--plugin") {
        module = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || !argv[2][0]) {
        std::fprintf(stderr,
                     "usage: cda-read-after-failure [--plugin PATH] DRIVE_SOURCE TRACKFILE\n");
        return 2;
    }
    std::string error;
    const char letter = argv[2][0];
    if (!cda_play::mount_drives({{letter, argv[1]}}, &error) ||
        !cda_play::start_host(module, &error)) {
        std::fprintf(stderr, "cda-read-after-failure: %s\n", error.c_str());
        return 2;
    }
    AVFormatContext *input = nullptr;
    if (av_open_input_file(&input, argv[2], nullptr, 0, nullptr) < 0) {
        std::fprintf(stderr, "cda-read-after-failure: cannot open %s\n", argv[2]);
        return 2;
    }
    int status = 1;
    for (long n = 1;; n++) {
        int result = read_one(input);
        if (result == AVERROR_IO)
            break;  // the end of the track
        if (result < 0) {
            std::printf("failed at packet %ld: %d\n", n, result);
            std::printf("next read: %d\n", read_one(input));
            status = 0;
            break;
        }
    }
    av_close_input_file(input);
    return status;
}
