// Where a played track goes: a WAV file, a raw file, a sound device or nowhere, each a sink
// of this one interface. The packet loop gives every sink what it takes and knows nothing
// of files or devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cda_play {

// The decoded audio: interleaved 16-bit samples in the machine's byte order.
struct audio_format {
    int channels = 0;
    int sample_rate = 0;
};

class sink {
public:
    virtual ~sink() = default;

    // A sink takes the packets' bytes as the module delivers them (a raw file), or the
    // decoder's samples (every other).
    virtual bool takes_packets() const { return false; }
    virtual bool write_packet(const uint8_t * /*bytes*/, size_t /*size*/, std::string * /*error*/)
    {
        return true;
    }
    // `bytes` of samples at `format`; a device waits here while it is full.
    virtual bool write_samples(const int16_t * /*samples*/, size_t /*bytes*/,
                               const audio_format & /*format*/, std::string * /*error*/)
    {
        return true;
    }
    // The track's end was reached: a device plays out what it holds (unless a stop signal
    // comes first, or the call of on_wait() says a key moved the play: then it drops it),
    // a WAV file completes its header. `format` is the audio's, or what the
    // stream announced where nothing was decoded.
    virtual bool finish(uint64_t /*decoded_bytes*/, const audio_format & /*format*/,
                        std::string * /*error*/)
    {
        return true;
    }
    // Closes the output; then, once every sink has closed, publish() makes a file appear
    // under its name (never where the play failed or was stopped).
    virtual bool close(std::string * /*error*/) { return true; }
    virtual bool publish(std::string * /*error*/) { return true; }

    // A device that plays: what is queued is thrown away, at once; held or let go on;
    // the frames written and not yet heard; the underruns it recovered from. A file
    // has none of these.
    virtual void drop() {}
    virtual void pause(bool /*on*/) {}
    virtual long queued_frames() { return 0; }
    virtual unsigned underruns() const { return 0; }
    // Called while write_samples() waits for room; where it returns false, the rest of the
    // samples are left unplayed (a key moved the play elsewhere).
    void on_wait(bool (*call)(void *), void *context)
    {
        wait_call_ = call;
        wait_context_ = context;
    }
    // A descriptor whose input ends a wait at once (the terminal's keys), or -1 for none.
    void wake_on(int descriptor) { wake_descriptor_ = descriptor; }

protected:
    bool (*wait_call_)(void *) = nullptr;
    void *wait_context_ = nullptr;
    int wake_descriptor_ = -1;
};

}  // namespace cda_play
