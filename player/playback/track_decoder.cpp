/*
 * Turns the module's packets into runs of 16-bit samples and hands them to the caller's function.
 * open must succeed before decode, as it sets up the sample buffer; the first samples then fix the
 * format that later ones are held to. Refusals are counted here, and input_ended sorts out the
 * last one once no packet is left.
 */
#include "track_decoder.h"

#include <memory>

#include "cd_da.h"
#include "failure.h"

namespace cda_play {

namespace {

constexpr int SAMPLE_BUFFER_BYTES = AVCODEC_MAX_AUDIO_FRAME_SIZE * 2;

}  // namespace

bool track_decoder::open(std::string *error)
{
    if (!in_.open_decoder(error))
        return false;
    // The 16 spare bytes let the start move up to a 16-byte boundary with the full buffer size
    // still behind it. samples_ points into this vector, so it must not be resized afterwards.
    sample_space_.resize(SAMPLE_BUFFER_BYTES + 16);
    void *space = sample_space_.data();
    size_t room = sample_space_.size();
    samples_ = static_cast<int16_t *>(std::align(16, SAMPLE_BUFFER_BYTES, space, room));
    return true;
}

audio_format track_decoder::format() const
{
    const AVCodecContext *c = in_.stream->codec;
    // Channels and rate fall back separately; both members are 0 until the first samples have been
    // checked.
    return {channels_ > 0     ? channels_
            : c->channels > 0 ? c->channels
                              : 2,
            sample_rate_ > 0     ? sample_rate_
            : c->sample_rate > 0 ? c->sample_rate
                                 : static_cast<int>(SAMPLE_RATE)};
}

bool track_decoder::check_format(const play_position &at, std::string *error)
{
    const AVCodecContext *c = in_.stream->codec;
    // Zero channels marks that no format is fixed yet.
    if (channels_ == 0) {
        if (c->channels <= 0 || c->sample_rate <= 0)
            return cda_platform::fail(error, std::string("the decoder '") + name() +
                                                 "' gave no channel count or rate");
        channels_ = c->channels;
        sample_rate_ = c->sample_rate;
        return true;
    }
    if (c->channels == channels_ && c->sample_rate == sample_rate_)
        return true;
    return cda_platform::fail(error, "the audio changed from " + std::to_string(channels_) +
                                         " channels at " + std::to_string(sample_rate_) +
                                         " Hz to " + std::to_string(c->channels) + " at " +
                                         std::to_string(c->sample_rate) + " Hz at " + at.text());
}

bool track_decoder::decode(const AVPacket &packet, const play_position &at,
                           const std::function<taken(const int16_t *, size_t)> &take,
                           std::string *error)
{
    AVCodecContext *c = in_.stream->codec;
    uint8_t *data = packet.data;
    int left = packet.size;
    last_refused_ = false;
    while (left > 0) {
        // Set anew on each turn: the call reads the buffer's size from it and leaves the bytes
        // written in it.
        int produced = SAMPLE_BUFFER_BYTES;
        int used = avcodec_decode_audio2(c, samples_, &produced, data, left);
        // As the library's players do: a packet the decoder refuses (the frame the end of a
        // track cuts, bytes between frames) is skipped, and the summary counts it.
        if (used < 0) {
            ++refused_;
            last_refused_ = true;
            break;
        }
        if (produced > 0) {
            // Checked before the samples are counted or handed on, so that no sink gets audio of
            // another format.
            if (!check_format(at, error))
                return false;
            decoded_bytes_ += static_cast<uint64_t>(produced);
            taken result = take(samples_, static_cast<size_t>(produced));
            // Both other answers drop the rest of the packet, but only failed makes decode return
            // false.
            if (result != taken::go_on)
                return result == taken::rest_skipped;
        }
        if (used == 0)
            break;  // a decoder that takes nothing more would be asked forever
        // A decoder may report more bytes than were left; the limit keeps data within the packet
        // and left from going below zero.
        used = used < left ? used : left;
        data += used;
        left -= used;
    }
    return true;
}

// Moves the refusal from one tally to the other, so that it is not reported twice. Call it once,
// after the last decode: last_refused_ stays set, and a second call would lower refused_ again.
void track_decoder::input_ended()
{
    if (!last_refused_)
        return;
    --refused_;
    last_frame_cut_ = true;
}

}  // namespace cda_play
