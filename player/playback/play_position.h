// Where a play stands: the sector reading has reached and the second the listener hears,
// counted from the last move (the start's seek, or a key's).
#pragma once

#include <cstdint>
#include <string>

namespace cda_play {

// Whether a seek to `seek_us` lands inside a track of `sectors`: false, with the reason,
// where it is at or past the end.
bool seek_within_track(int64_t seek_us, uint32_t sectors, std::string *error);

class play_position {
public:
    // The play moves to `sector` of the track: what the module delivers and the sinks are
    // given is counted from here.
    void move_to(uint32_t sector);
    // A packet of the module's `bytes`; `before_a_move` where a move came while it was
    // being played, so that its bytes are from before the move.
    void delivered(uint64_t bytes, bool before_a_move);
    // Frames given to the sinks since the last move.
    void played(uint64_t frames) { frames_since_move_ += frames; }

    uint64_t bytes() const { return bytes_; }
    // The moves so far: a change shows that one came in between.
    unsigned moves() const { return moves_; }
    uint64_t sector_now() const;
    // The move's second, plus what the sinks were given of it less what they still hold.
    double heard_seconds(long queued_frames, int sample_rate) const;
    // "sector 300 (4.00 s into the track)"
    std::string text() const;

private:
    uint32_t moved_to_ = 0;
    uint64_t bytes_ = 0;
    uint64_t bytes_at_move_ = 0;
    uint64_t frames_since_move_ = 0;
    unsigned moves_ = 0;
};

}  // namespace cda_play
