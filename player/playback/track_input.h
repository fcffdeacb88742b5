// A track (or any file) opened through the host's library as the host opens it, and the
// decoder the host picks for its stream.
#pragma once

#include <string>

#include "host.h"

namespace cda_play {

// An opened input, closed with its decoder.
class track_input {
public:
    track_input() = default;
    ~track_input();
    track_input(const track_input &) = delete;
    track_input &operator=(const track_input &) = delete;

    // Opens by probing and finds the decoder for the first stream (none where the host has
    // none). False with a one-line reason in *error.
    bool open(const std::string &path, std::string *error);
    bool open_decoder(std::string *error);

    AVFormatContext *context = nullptr;
    AVStream *stream = nullptr;
    AVCodec *decoder = nullptr;

private:
    bool decoder_open_ = false;
};

}  // namespace cda_play
