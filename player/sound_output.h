// Where cda-play plays: the system's sound output, one implementation per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cda_play {

// Whether this build plays sound at all (the Windows build writes files only).
extern const bool SOUND_OUTPUT_BUILT;
// The device played to when none is named.
extern const char DEFAULT_SOUND_DEVICE[];

class sound_output {
public:
    virtual ~sound_output() = default;
    // Called while write() waits for room; where it returns false, write() leaves the
    // rest of its samples unplayed (a key moved the play elsewhere).
    void on_wait(bool (*call)(void *), void *context)
    {
        wait_call_ = call;
        wait_context_ = context;
    }
    // Interleaved 16-bit samples in the machine's byte order, `frames` of them at the
    // channel count the output was opened with. Waits while the device is full, and gives
    // up (false, with no error) when a stop signal arrives.
    virtual bool write(const int16_t *samples, size_t frames, std::string *error) = 0;
    // Plays what is queued to its end, unless a stop signal arrives first.
    virtual bool drain(std::string *error) = 0;
    // Throws away what is queued: the sound stops at once.
    virtual void drop() = 0;
    // Holds the sound where it is (true), or goes on (false).
    virtual void pause(bool on) = 0;
    // The frames written and not heard yet: what is between the program and the ear.
    virtual long queued_frames() = 0;
    // The underruns recovered from so far.
    virtual unsigned underruns() const = 0;

protected:
    bool (*wait_call_)(void *) = nullptr;
    void *wait_context_ = nullptr;
};

// Opens `device` for `channels` at `rate`; where the device takes no more than two
// channels, more are mixed down to stereo by write(). None, with a one-line reason, when
// it cannot be opened or refuses the format.
std::unique_ptr<sound_output> open_sound_output(const std::string &device, int channels, int rate,
                                                std::string *error);

}  // namespace cda_play
