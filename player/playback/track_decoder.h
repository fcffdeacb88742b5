// The decoder the host picks for a track's stream, fed the module's packets as the host's
// players feed it: a packet it refuses is skipped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "play_position.h"
#include "sink.h"
#include "track_input.h"

namespace cda_play {

class track_decoder {
public:
    // What became of a run of samples handed on.
    enum class taken { go_on, rest_skipped, failed };

    explicit track_decoder(track_input &in) : in_(in) {}
    // Opens the decoder of the input's stream: false with a one-line reason.
    bool open(std::string *error);
    // Decodes `packet`, handing each run of samples to `take`; a run `take` answers with
    // rest_skipped ends the packet there (a key moved the play: the rest is from before).
    // False where the decoder's audio cannot be played (`at` says where), or where `take`
    // failed.
    bool decode(const AVPacket &packet, const play_position &at,
                const std::function<taken(const int16_t *, size_t bytes)> &take,
                std::string *error);
    // The input ended: a last packet the decoder refused was the frame the module's early
    // end cuts, which the summary tells apart from the other refused packets.
    void input_ended();

    // The audio's format as decoded, else as the stream announced it, else the CD's.
    audio_format format() const;
    const char *name() const { return in_.decoder ? in_.decoder->name : "none"; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    uint64_t decoded_bytes() const { return decoded_bytes_; }
    uint64_t refused() const { return refused_; }
    bool last_frame_cut() const { return last_frame_cut_; }

private:
    // The first samples fix the format; a change later ends the play.
    bool check_format(const play_position &at, std::string *error);

    track_input &in_;
    std::vector<uint8_t> sample_space_;
    int16_t *samples_ = nullptr;
    int channels_ = 0;
    int sample_rate_ = 0;
    uint64_t decoded_bytes_ = 0;
    uint64_t refused_ = 0;  // packets the decoder would not take
    bool last_refused_ = false;
    bool last_frame_cut_ = false;
};

}  // namespace cda_play
