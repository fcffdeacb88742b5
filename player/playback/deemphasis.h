// The de-emphasis a CD player's output stage gives a track whose table entry carries the
// pre-emphasis flag: the 50/15 µs treble shelf of the CD standard, undone at 44.1 kHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cda_play {

class deemphasis_filter {
public:
    // Interleaved 16-bit samples of `channels` channels, filtered in place; each channel
    // keeps its state from one call to the next.
    void apply(int16_t *samples, size_t frames, int channels);
    // The play moved: what came before is not what follows.
    void reset() { state_.clear(); }

private:
    struct channel_state {
        double in = 0, out = 0;  // the last sample in and out
    };
    std::vector<channel_state> state_;
};

}  // namespace cda_play
