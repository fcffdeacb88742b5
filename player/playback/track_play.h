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
    track_play(const track_job &job, std::FILE *out, std::FILE *err)
        : job_(job), out_(out), err_(err)
    {
    }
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
    // Why a read failed, as far as the drive can tell.
    std::string read_failure() const;
    bool seek_to_start();
    bool open_sinks();
    // The audio bytes a WAV file will hold, where they are known before decoding.
    std::optional<uint64_t> known_wav_bytes() const;
    bool read_packets();
    // Scratches (track_play_scratches.cpp): a failed read asked again or given up on as
    // silence; the line naming a span; the track kept at the length it reads whole.
    bool pass_unreadable(bool *ended);
    bool play_silence(uint32_t sectors);
    void report_span();
    void keep_length(AVPacket *packet);
    bool fill_to_length();
    bool take_packet(const AVPacket &packet);
    // Decoded samples to every sink that takes them.
    track_decoder::taken deliver(const int16_t *samples, size_t bytes);
    // Acts on the keys typed since the last look, redraws the status line and waits here
    // while paused: false where a key ends the track's play.
    bool attend_terminal();
    // False where a key ends the track's play.
    bool handle_keys();
    // Follows job control (a stop, a continue) and resizes: whether the play takes keys now.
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
    // A key moved the play since the sinks last waited for room.
    bool moved_ = false;
    track_end ended_ = track_end::done;
    read_retries retries_{job_.retries};
    uint64_t silence_bytes_ = 0;  // decoded bytes that stand for unreadable sectors
    uint32_t whole_end_ = 0;  // the sector a whole read of the track ends at
    bool filtering_ = false;  // the pre-emphasis undone
    deemphasis_filter filter_;
    std::vector<int16_t> filtered_;
};

}  // namespace cda_play
