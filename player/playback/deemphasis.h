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

// The filter as a stage of a play: off, or every run of samples through it.
class deemphasis_stage {
public:
    void turn_on(bool on) { on_ = on; }
    bool on() const { return on_; }
    // The samples as they go on to the sinks: themselves where off, else filtered into a
    // buffer of the stage's own, valid until the next call.
    const int16_t *apply(const int16_t *samples, size_t bytes, int channels)
    {
        if (!on_)
            return samples;
        out_.assign(samples, samples + bytes / sizeof(int16_t));
        filter_.apply(out_.data(), bytes / (sizeof(int16_t) * static_cast<size_t>(channels)),
                      channels);
        return out_.data();
    }
    void reset() { filter_.reset(); }

private:
    bool on_ = false;
    deemphasis_filter filter_;
    std::vector<int16_t> out_;
};

}  // namespace cda_play
