// The DTS decoder "dca", on libdca: finds frames in a byte stream of any of the four forms
// (16- or 14-bit words, either byte order) at any offset and across packet boundaries, and
// gives interleaved 16-bit samples in the stream's own layout and rate.
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <dca.h>
}

#include "dca_decoder.h"
#include "internal.h"

namespace {

constexpr int sync_bytes = 16;          // what dca_syncinfo reads
constexpr int max_frame_bytes = 18726;  // a 14-bit frame of 16,384 bytes
constexpr int frame_padding = 64;       // libdca reads words beyond a frame's end
constexpr int block_samples = 256;
constexpr int max_channels = 6;

struct dca_context {
    dca_state_t *state;
    uint8_t *pending;  // input not yet decoded, from its start
    int used;
    int capacity;
    uint8_t *frame;    // a 4-byte-aligned copy of the frame being decoded, as libdca needs
};

int full_band_channels(int layout)
{
    static const int channels[] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6};
    return channels[layout];
}

bool has_center(int layout)
{
    return layout == DCA_3F || layout == DCA_3F1R || layout == DCA_3F2R;
}

// The libdca plane for each output channel. libdca gives centre, left, right, surrounds,
// then LFE; the output is in WAVE order: left, right, centre, LFE, surrounds.
int output_planes(int flags, int planes[max_channels])
{
    int layout = flags & DCA_CHANNEL_MASK;
    int full = full_band_channels(layout);
    int n = 0;
    int first_rear = 2;
    if (has_center(layout)) {
        planes[n++] = 1;
        planes[n++] = 2;
        planes[n++] = 0;
        first_rear = 3;
    } else {
        for (int i = 0; i < full && i < 2; ++i)
            planes[n++] = i;
    }
    if (flags & DCA_LFE)
        planes[n++] = full;
    for (int i = first_rear; i < full; ++i)
        planes[n++] = i;
    return n;
}

int16_t to_int16(sample_t sample)
{
    float v = static_cast<float>(sample);
    if (std::isnan(v))
        return 0;
    v = std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f;
    return static_cast<int16_t>(std::lrint(v));
}

bool append(dca_context *c, const uint8_t *data, int size)
{
    if (size <= 0)
        return true;
    if (size > c->capacity - c->used) {
        int64_t want = std::max<int64_t>({int64_t{c->used} + size, int64_t{c->capacity} * 2, 32768});
        if (want > INT32_MAX / 2)
            return false;
        auto *grown = static_cast<uint8_t *>(av_malloc(static_cast<unsigned>(want)));
        if (!grown)
            return false;
        if (c->used)
            std::memcpy(grown, c->pending, static_cast<size_t>(c->used));
        av_free(c->pending);
        c->pending = grown;
        c->capacity = static_cast<int>(want);
    }
    std::memcpy(c->pending + c->used, data, static_cast<size_t>(size));
    c->used += size;
    return true;
}

int dca_decode_init(AVCodecContext *avctx)
{
    auto *c = static_cast<dca_context *>(avctx->priv_data);
    c->frame = static_cast<uint8_t *>(av_malloc(max_frame_bytes + frame_padding));
    c->state = c->frame ? dca_init(0) : nullptr;
    if (!c->state) {
        av_freep(&c->frame);
        return AVERROR_NOMEM;
    }
    dca_dynrng(c->state, nullptr, nullptr);  // the full dynamic range, as the stream was made
    return 0;
}

int dca_decode_close(AVCodecContext *avctx)
{
    auto *c = static_cast<dca_context *>(avctx->priv_data);
    if (c->state)
        dca_free(c->state);
    c->state = nullptr;
    av_freep(&c->pending);
    av_freep(&c->frame);
    c->used = c->capacity = 0;
    return 0;
}

void dca_decode_flush(AVCodecContext *avctx)
{
    static_cast<dca_context *>(avctx->priv_data)->used = 0;
}

// Decodes one complete frame of `len` bytes at `c->pending + pos` into `out`, which has room
// for `room` samples. The samples written, or -1 when libdca rejects the frame.
int decode_frame(dca_context *c, int pos, int len, int flags, int16_t *out, int room, int *channels)
{
    // The bytes after the frame go along: libdca reads whole words past its end, and a
    // 14-bit frame's length is rounded down to whole bytes.
    int copied = std::min(c->used - pos, len + frame_padding);
    std::memcpy(c->frame, c->pending + pos, static_cast<size_t>(copied));
    std::memset(c->frame + copied, 0, static_cast<size_t>(len + frame_padding - copied));
    level_t level = 1;
    int out_flags = flags | DCA_ADJUST_LEVEL;
    if (dca_frame(c->state, c->frame, &out_flags, &level, 0) != 0)
        return -1;
    if ((out_flags & DCA_CHANNEL_MASK) > DCA_3F2R)
        return -1;
    int planes[max_channels];
    int n = output_planes(out_flags, planes);
    int blocks = dca_blocks_num(c->state);
    if (blocks * block_samples * n > room)
        return -1;
    int written = 0;
    for (int b = 0; b < blocks && dca_block(c->state) == 0; ++b) {
        const sample_t *s = dca_samples(c->state);
        for (int i = 0; i < block_samples; ++i)
            for (int ch = 0; ch < n; ++ch)
                out[written++] = to_int16(s[planes[ch] * block_samples + i]);
    }
    *channels = n;
    return written;
}

int dca_decode_frame(AVCodecContext *avctx, void *outdata, int *outdata_size, uint8_t *buf, int buf_size)
{
    auto *c = static_cast<dca_context *>(avctx->priv_data);
    auto *out = static_cast<int16_t *>(outdata);
    const int room = *outdata_size / 2;
    *outdata_size = 0;
    if (!append(c, buf, buf_size))
        return AVERROR_NOMEM;

    int written = 0;
    int call_channels = 0, call_rate = 0;
    int pos = 0;
    while (c->used - pos >= sync_bytes) {
        alignas(16) uint8_t window[2 * sync_bytes] = {};
        std::memcpy(window, c->pending + pos, static_cast<size_t>(std::min(c->used - pos, 2 * sync_bytes)));
        int flags = 0, rate = 0, bit_rate = 0, frame_samples = 0;
        int len = dca_syncinfo(c->state, window, &flags, &rate, &bit_rate, &frame_samples);
        if (len <= 0 || len > max_frame_bytes) {
            ++pos;
            continue;
        }
        if (c->used - pos < len)
            break;  // the rest of the frame comes with the next packet

        int layout = std::min(flags & DCA_CHANNEL_MASK, DCA_3F2R);
        int wanted = layout | (flags & DCA_LFE);
        int channels = full_band_channels(layout) + ((flags & DCA_LFE) ? 1 : 0);
        // One call gives one layout and rate; a frame that doesn't fit waits for the next.
        if (written > 0 && (channels != call_channels || rate != call_rate))
            break;
        if (frame_samples * channels > room - written)
            break;

        int frame_channels = 0;
        int got = decode_frame(c, pos, len, wanted, out + written, room - written, &frame_channels);
        if (got < 0) {
            ++pos;  // not a frame after all: search on from the next byte
            continue;
        }
        written += got;
        call_channels = frame_channels;
        call_rate = rate;
        avctx->channels = frame_channels;
        avctx->sample_rate = rate;
        avctx->bit_rate = bit_rate;
        avctx->frame_size = frame_samples;
        pos += len;
    }
    if (pos > 0) {
        c->used -= pos;
        std::memmove(c->pending, c->pending + pos, static_cast<size_t>(c->used));
    }
    *outdata_size = written * 2;
    return buf_size;
}

}  // namespace

AVCodec host_dca_decoder = {
    "dca",
    CODEC_TYPE_AUDIO,
    CODEC_ID_DTS,
    sizeof(dca_context),
    dca_decode_init,
    nullptr,
    dca_decode_close,
    dca_decode_frame,
    0,
    nullptr,
    dca_decode_flush,
    nullptr,
    nullptr,
};
