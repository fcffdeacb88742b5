#include "deemphasis.h"

#include <cmath>

namespace cda_play {

namespace {

// A first-order shelf y[n] = B0 x[n] + B1 x[n-1] - A1 y[n-1]: unity gain at 0 Hz, its pole
// and zero placed so that it follows the analog (1 + s 15 µs) / (1 + s 50 µs) within
// 0.05 dB from 20 Hz to 16 kHz at 44.1 kHz (the bilinear transform would be 1 dB off at
// 16 kHz, and a CD is only ever at that rate).
constexpr double ZERO = 0.19834, POLE = 0.63;
constexpr double B0 = (1 - POLE) / (1 - ZERO);
constexpr double B1 = -B0 * ZERO;
constexpr double A1 = -POLE;

int16_t clamp_sample(double value)
{
    double rounded = std::lround(value);
    return static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

}  // namespace

void deemphasis_filter::apply(int16_t *samples, size_t frames, int channels)
{
    if (channels <= 0)
        return;
    if (state_.size() != static_cast<size_t>(channels))
        state_.assign(static_cast<size_t>(channels), channel_state{});
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            int16_t &sample = samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            channel_state &s = state_[static_cast<size_t>(c)];
            double in = sample;
            s.out = B0 * in + B1 * s.in - A1 * s.out;
            s.in = in;
            sample = clamp_sample(s.out);
        }
}

}  // namespace cda_play
