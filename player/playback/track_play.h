// The play of one track, as play_track() runs it: the packet loop in track_player.cpp, what
// a terminal adds to it (keys, job control, moves) in track_play_keys.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deemphasis.h"
#include "keys.h"
#include "play_position.h"
#include "play_view.h"
#include "sink.h"
#include "summary.h"
#include "track_decoder.h"
#include "track_input.h"
#include "track_player.h"
#include "unreadable.h"

namespace cda_play {

class track_play {
public:
    track_play(const track_job &job, std::FILE *out, std::FILE *err);
    ~track_play();
    track_play(const track_play &) = delete;
    track_play &operator=(const track_play &) = delete;

    bool run();
    const std::string &error() const { return error_; }
    track_end ended() const { return ended_; }
    const play_position &position() const { return at_; }
    const std::vector<unreadable_span> &unreadable() const { return retries_.spans(); }

private:
    bool fail(const std::string &message);
    std::string read_failure() const;
    bool seek_to_start();
    bool open_sinks();
    std::optional<uint64_t> known_wav_bytes() const;
    bool read_packets();
    // Scratches: track_play_scratches.cpp; the terminal's side: track_play_keys.cpp.
    bool pass_unreadable(bool *ended);
    bool play_silence(uint32_t sectors);
    void report_span();
    void keep_length(AVPacket *packet);
    bool fill_to_length();
    bool take_packet(const AVPacket &packet);
    track_decoder::taken deliver(const int16_t *samples, size_t bytes);
    bool attend_terminal();
    bool handle_keys();
    bool own_terminal();
    void seek_by(int seconds);
    double heard_seconds();
    long queued_frames();
    bool finish();
    play_totals totals() const;

    const track_job &job_;
    std::FILE *out_;
    std::FILE *err_;
    std::string error_;
    track_input in_;
    bool decoding_ = false;
    track_decoder decoder_{in_};
    std::vector<std::unique_ptr<sink>> owned_;
    std::vector<sink *> sinks_;  // owned_, or the disc's sound output
    std::optional<play_view> view_;
    play_position at_;
    uint64_t packets_ = 0;
    key_reader keys_;
    bool paused_ = false;
    bool keys_taken_ = false;
    unsigned underruns_before_ = 0;  // the disc's sound output's, before this track
    bool moved_ = false;  // a key moved the play since the sinks last waited for room
    track_end ended_ = track_end::done;
    read_retries retries_{job_.retries};
    uint64_t silence_bytes_ = 0;  // decoded bytes that stand for unreadable sectors
    uint32_t whole_end_ = 0;  // the sector a whole read of the track ends at
    deemphasis_stage filter_;  // the pre-emphasis undone, where it is on
};

}  // namespace cda_play
