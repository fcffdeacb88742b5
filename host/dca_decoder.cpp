// The DTS decoder "dca", on libdca: decodes one whole frame a call, in any of the four
// forms (16- or 14-bit words, either byte order), into interleaved 16-bit samples in the
// stream's own layout and rate. As the library's own decoder, it refuses (-1) input that
// is not exactly one frame beginning with its sync word: a packet that begins mid-frame,
// a cut frame, two frames at once. A stream's parser splits the frames.
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <dca.h>
}

#include "dca_decoder.h"
#include "dca_frame.h"
#include "internal.h"

namespace {

constexpr int SYNC_BYTES = 16;  // what dca_syncinfo reads
constexpr int MAX_FRAME_BYTES = 18726;  // a 14-bit frame of 16,384 bytes
constexpr int FRAME_PADDING = 64;  // libdca reads words beyond a frame's end
constexpr int BLOCK_SAMPLES = 256;
constexpr int MAX_CHANNELS = 6;

struct dca_context {
    dca_state_t *state;
    uint8_t *frame;  // a 4-byte-aligned copy of the frame being decoded, as libdca needs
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
int output_planes(int flags, int planes[MAX_CHANNELS])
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

int dca_decode_init(AVCodecContext *avctx)
{
    auto *c = static_cast<dca_context *>(avctx->priv_data);
    c->frame = static_cast<uint8_t *>(av_malloc(MAX_FRAME_BYTES + FRAME_PADDING));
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
    av_freep(&c->frame);
    return 0;
}

// Decodes the frame of `size` bytes at `buf` into `out`, which has room for `room`
// samples. The samples written, or -1 when libdca rejects the frame.
int decode_frame(dca_context *c, const uint8_t *buf, int size, int flags, int16_t *out, int room,
                 int *channels)
{
    // Zeros after the frame: libdca reads whole words past its end.
    std::memcpy(c->frame, buf, static_cast<size_t>(size));
    std::memset(c->frame + size, 0, FRAME_PADDING);
    level_t level = 1;
    int out_flags = flags | DCA_ADJUST_LEVEL;
    if (dca_frame(c->state, c->frame, &out_flags, &level, 0) != 0)
        return -1;
    if ((out_flags & DCA_CHANNEL_MASK) > DCA_3F2R)
        return -1;
    int planes[MAX_CHANNELS];
    int n = output_planes(out_flags, planes);
    int blocks = dca_blocks_num(c->state);
    if (blocks * BLOCK_SAMPLES * n > room)
        return -1;
    int written = 0;
    for (int b = 0; b < blocks && dca_block(c->state) == 0; ++b) {
        const sample_t *s = dca_samples(c->state);
        for (int i = 0; i < BLOCK_SAMPLES; ++i)
            for (int ch = 0; ch < n; ++ch)
                out[written++] = to_int16(s[planes[ch] * BLOCK_SAMPLES + i]);
    }
    *channels = n;
    return written;
}

int dca_decode_frame(AVCodecContext *avctx, void *outdata, int *outdata_size, uint8_t *buf,
                     int buf_size)
{
    auto *c = static_cast<dca_context *>(avctx->priv_data);
    const int room = *outdata_size / 2;
    *outdata_size = 0;
    if (buf_size < SYNC_BYTES)
        return -1;
    alignas(16) uint8_t window[SYNC_BYTES];
    std::memcpy(window, buf, SYNC_BYTES);
    int flags = 0, rate = 0, bit_rate = 0, frame_samples = 0;
    int len = dca_syncinfo(c->state, window, &flags, &rate, &bit_rate, &frame_samples);
    // libdca rounds a 14-bit frame's length down to whole bytes, the stream up to whole
    // words: either is the one frame.
    if (len <= 0 || len > MAX_FRAME_BYTES || buf_size < len ||
        buf_size > host_dca::frame_at(buf, buf_size))
        return -1;

    int layout = std::min(flags & DCA_CHANNEL_MASK, DCA_3F2R);
    int wanted = layout | (flags & DCA_LFE);
    int channels = full_band_channels(layout) + ((flags & DCA_LFE) ? 1 : 0);
    if (frame_samples * channels > room)
        return -1;
    int frame_channels = 0;
    int written = decode_frame(c, buf, buf_size, wanted, static_cast<int16_t *>(outdata), room,
                               &frame_channels);
    if (written < 0)
        return -1;
    avctx->channels = frame_channels;
    avctx->sample_rate = rate;
    avctx->bit_rate = bit_rate;
    avctx->frame_size = frame_samples;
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
    nullptr,
    nullptr,
    nullptr,
};
