// The sound output through ALSA's library: its `default` PCM, which on desktops goes on to
// PulseAudio or PipeWire through their ALSA plugins, or a PCM the user names.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// How often the end's play-out looks at the keys and the queue.
constexpr int END_LOOK_MS = 20;
// Beyond what was queued, how long the play-out of the end may take: a server may never
// report its queue empty once it has run dry.
constexpr int END_SLACK_MS = 300;

// The library prints its own complaints to stderr; cda-play says one line itself.
void quiet(const char *, int, const char *, int, const char *, ...) {}

std::string reason(int code)
{
    return snd_strerror(code);
}

class alsa_sink : public sink {
public:
    explicit alsa_sink(std::string name) : name_(std::move(name)) {}
    ~alsa_sink() override { close_device(); }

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
    // Drops what is queued and closes the stream: reopened at the next samples.
    void close_device();
    // Plays out what is queued (see finish()).
    bool play_out(std::string *error);
    // Waits up to `ms` for room, or for a key on the wake descriptor: as snd_pcm_wait().
    int wait_room(int ms);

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
    int rate_ = 0;
    int device_channels_ = 0;
    unsigned underruns_ = 0;
    bool held_ = false;
    bool dropped_ = false;  // nothing written since the queue was thrown away
    std::vector<int16_t> mixed_;
};
bool alsa_sink::write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                              std::string *error)
{
    // One stream for all the tracks of a format: the next track's first sample follows the
    // last one's; a track of another format is heard after the last one's end.
    if (pcm_ && (format.channels != channels_ || format.sample_rate != rate_)) {
        if (!play_out(error))
            return false;
        close_device();
    }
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
            // Held by a device that cannot pause, the queue was dropped: a new stream.
            if (!pcm_ && !open(format, error))
                return false;
            int waited = wait_room(WAIT_MS);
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
    return play_out(error);
}
bool alsa_sink::play_out(std::string *error)
{
    // What is queued is heard while the keys are looked at; the wait is bounded by what
    // was queued when it began.
    using clock = std::chrono::steady_clock;
    long queued = queued_frames();
    auto until = clock::now() +
                 std::chrono::milliseconds(END_SLACK_MS + (rate_ > 0 ? queued * 1000L / rate_ : 0));
    while (queued_frames() > 0 && clock::now() < until &&
           snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
        if (stop_signal()) {
            drop();
            return false;
        }
        if (wait_call_ && !wait_call_(wait_context_)) {
            drop();  // a key moved the play: the rest is not heard
            return true;
        }
        if (!pcm_ || dropped_)
            return true;
        struct pollfd wake = {wake_descriptor_, POLLIN, 0};
        poll(&wake, wake_descriptor_ >= 0 ? 1 : 0, END_LOOK_MS);
    }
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
    // Drained, the stream is done: samples after this (another track) open a new one.
    close_device();
    return true;
}
int alsa_sink::wait_room(int ms)
{
    int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0 || wake_descriptor_ < 0)
        return snd_pcm_wait(pcm_, ms);
    std::vector<struct pollfd> fds(static_cast<size_t>(count) + 1);
    if (snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(count)) != count)
        return snd_pcm_wait(pcm_, ms);
    fds[static_cast<size_t>(count)] = {wake_descriptor_, POLLIN, 0};
    int ready = poll(fds.data(), fds.size(), ms);
    if (ready <= 0)
        return 0;  // the time is up, or a signal: the caller looks again
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(count), &events) <
            0 ||
        (events & POLLERR))
        return snd_pcm_wait(pcm_, 0);  // the device's own account of what went wrong
    return 1;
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
    // A new stream, not the old one prepared again: through a sound server the first
    // samples of a prepared stream were heard a second or more late, a new one's at once.
    close_device();
}

void alsa_sink::close_device()
{
    held_ = false;
    if (!pcm_)
        return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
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
    rate_ = rate;
    device_channels_ = device_channels;
    return true;
}

}  // namespace

std::unique_ptr<sink> make_sound_sink(const std::string &device)
{
    return std::make_unique<alsa_sink>(device);
}

}  // namespace cda_play
