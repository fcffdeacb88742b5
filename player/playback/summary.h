// The line a play ends with: what the module delivered, what the decoder made of it, and
// why anything is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cda_play {

struct play_totals {
    std::string track_file;
    uint64_t packets = 0;
    uint64_t bytes = 0;  // the module's
    double audio_seconds = 0;  // decoded, or the bytes' time where nothing was decoded
    uint32_t track_sectors = 0;
    uint64_t reached_sector = 0;  // from the track's start, the seek included
    bool left_by_key = false;
    bool seek = false;
    int64_t seek_us = 0;
    bool last_frame_cut = false;  // the frame the module's early end cuts
    uint64_t refused = 0;  // packets the decoder would not take
    unsigned underruns = 0;
    std::vector<std::string> unreadable;  // the spans played as silence, "00:04.00-00:05.00"
    std::string wav_path, raw_path;
};

// "played D:\Track02.cda: 9 packets, 84672 bytes, 0.48 s of audio; ...", its control
// bytes escaped.
std::string summary_line(const play_totals &totals);

}  // namespace cda_play
