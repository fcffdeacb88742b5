// The sound output through ALSA's library: its `default` PCM, which on desktops goes on to
// PulseAudio or PipeWire through their ALSA plugins, or a PCM the user names.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "alsa_library.h"
#include "failure.h"
#include "quoted_text.h"
#include "sound_sink.h"
#include "stop.h"

namespace cda_play {

const bool SOUND_OUTPUT_BUILT = true;
const char DEFAULT_SOUND_DEVICE[] = "default";

namespace {

// How long the device's queue is: short enough that a pause or a seek is heard at once.
constexpr unsigned LATENCY_US = 250000;
// How long one wait for room lasts before the stop signal is looked at again.
constexpr int WAIT_MS = 100;

// The library prints its own complaints to stderr; cda-play says one line itself.
void quiet(const char *, int, const char *, int, const char *, ...) {}

std::string reason(int code)
{
    return snd_strerror(code);
}

class alsa_sink : public sink {
public:
    explicit alsa_sink(std::string name) : name_(std::move(name)) {}
    ~alsa_sink() override
    {
        if (!pcm_)
            return;
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    bool write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                       std::string *error) override;

    // Plays what is queued to its end, unless a stop signal arrives first; nothing to do
    // where a key dropped it.
    bool finish(uint64_t, const audio_format &, std::string *error) override;

    void drop() override;

    void pause(bool on) override;

    long queued_frames() override;

    unsigned underruns() const override { return underruns_; }

private:
    bool open(const audio_format &format, std::string *error);

    bool fail(const std::string &what, int code, std::string *error)
    {
        return cda_platform::fail(error, "cannot play: ALSA: " + cda_platform::quoted_text(name_) +
                                             ": " + what + ": " + reason(code));
    }

    // An underrun (or a suspend) is recovered from and counted; anything else ends the play.
    bool recover(int code, std::string *error);

    // Front left and right as they are; every further channel into both, at half.
    void mix_down(const int16_t *samples, size_t frames);

    std::string name_;
    snd_pcm_t *pcm_ = nullptr;
    int channels_ = 0;
    int device_channels_ = 0;
    unsigned underruns_ = 0;
    bool held_ = false;
    bool dropped_ = false;  // nothing written since the queue was thrown away
    std::vector<int16_t> mixed_;
};
bool alsa_sink::write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                              std::string *error)
{
    if (!pcm_ && !open(format, error))
        return false;
    dropped_ = false;
    size_t frames = bytes / (sizeof(int16_t) * static_cast<size_t>(channels_));
    if (device_channels_ != channels_) {
        mix_down(samples, frames);
        samples = mixed_.data();
    }
    while (frames > 0) {
        if (stop_signal())
            return false;
        snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, frames);
        if (done == -EAGAIN) {
            if (wait_call_ && !wait_call_(wait_context_))
                return true;
            int waited = snd_pcm_wait(pcm_, WAIT_MS);
            if (waited < 0 && !recover(waited, error))
                return false;
            continue;
        }
        if (done < 0) {
            if (!recover(static_cast<int>(done), error))
                return false;
            continue;
        }
        samples += static_cast<size_t>(done) * device_channels_;
        frames -= static_cast<size_t>(done);
    }
    return true;
}
bool alsa_sink::finish(uint64_t, const audio_format &, std::string *error)
{
    if (!pcm_ || dropped_)
        return true;
    int result = snd_pcm_drain(pcm_);
    if (result < 0 && result != -EAGAIN)
        return fail("lost the device while playing the end", result, error);
    while (snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING) {
        if (stop_signal()) {
            drop();
            return false;
        }
        int waited = snd_pcm_wait(pcm_, WAIT_MS);
        if (waited < 0 && waited != -EPIPE && waited != -EAGAIN)
            return fail("lost the device while playing the end", waited, error);
    }
    return true;
}
void alsa_sink::pause(bool on)
{
    if (!pcm_)
        return;
    if (on) {
        // A device that cannot hold the sound drops what it has queued.
        held_ = snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0;
        if (!held_)
            drop();
    } else if (held_) {
        if (snd_pcm_pause(pcm_, 0) != 0)
            drop();
        held_ = false;
    }
}
bool alsa_sink::recover(int code, std::string *error)
{
    if (code == -EINTR)
        return true;
    if (code == -EPIPE || code == -ESTRPIPE) {
        int again = snd_pcm_recover(pcm_, code, 1);
        if (again == 0) {
            ++underruns_;
            return true;
        }
        code = again;
    }
    return fail("lost the device", code, error);
}
void alsa_sink::mix_down(const int16_t *samples, size_t frames)
{
    mixed_.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        const int16_t *in = samples + f * channels_;
        int32_t left = in[0], right = channels_ > 1 ? in[1] : in[0];
        for (int c = 2; c < channels_; ++c) {
            left += in[c] / 2;
            right += in[c] / 2;
        }
        mixed_[2 * f] = static_cast<int16_t>(std::clamp(left, -32768, 32767));
        mixed_[2 * f + 1] = static_cast<int16_t>(std::clamp(right, -32768, 32767));
    }
}

void alsa_sink::drop()
{
    dropped_ = true;
    if (!pcm_)
        return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    held_ = false;
}

long alsa_sink::queued_frames()
{
    snd_pcm_sframes_t delay = 0;
    if (!pcm_ || snd_pcm_delay(pcm_, &delay) != 0 || delay < 0)
        return 0;
    return static_cast<long>(delay);
}

bool alsa_sink::open(const audio_format &format, std::string *error)
{
    std::string why;
    if (!load_alsa(&why))
        return cda_platform::fail(error, "cannot play: ALSA: " + why +
                                             "; write a file with --out FILE.wav");
    snd_lib_error_set_handler(quiet);
    std::string name = cda_platform::quoted_text(name_);
    int channels = format.channels, rate = format.sample_rate;
    // Not blocking, so that a stop signal is seen while the device is full.
    int result = snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        pcm_ = nullptr;
        return cda_platform::fail(error, "cannot play: ALSA: cannot open " + name + ": " +
                                             reason(result) + "; write a file with --out FILE.wav");
    }
    int device_channels = channels;
    result = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                                LATENCY_US);
    if (result < 0 && channels > 2) {
        device_channels = 2;
        result = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                    static_cast<unsigned>(rate), 1, LATENCY_US);
    }
    if (result < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return cda_platform::fail(
            error, "cannot play: ALSA: " + name + " refuses " + std::to_string(channels) +
                       " channels of 16-bit samples at " + std::to_string(rate) +
                       " Hz: " + reason(result) + "; write a file with --out FILE.wav");
    }
    channels_ = channels;
    device_channels_ = device_channels;
    return true;
}

}  // namespace

std::unique_ptr<sink> make_sound_sink(const std::string &device)
{
    return std::make_unique<alsa_sink>(device);
}

}  // namespace cda_play
