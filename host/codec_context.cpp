// Codec contexts: allocation, opening a codec on one, decoding audio and closing; and the
// frames a codec fills.
#include "internal.h"

// The library's AVFrame is 200 bytes on i686, more than ffmpeg51.h declares.
constexpr unsigned FRAME_BYTES = std::max<unsigned>(sizeof(AVFrame), 512);

// Calls of avcodec_alloc_frame still to fail; host_fail_next_frames sets it.
static int failing_frames = 0;

extern "C" {

AVCodecContext *avcodec_alloc_context(void)
{
    return host_new_codec_context();
}

int avcodec_open(AVCodecContext *avctx, AVCodec *codec)
{
    if (avctx->codec || !codec)
        return -1;
    if (codec->priv_data_size > 0) {
        avctx->priv_data = av_mallocz(static_cast<unsigned>(codec->priv_data_size));
        if (!avctx->priv_data)
            return AVERROR_NOMEM;
    } else {
        avctx->priv_data = nullptr;
    }
    avctx->codec = codec;
    // A context nobody described takes the codec's identity.
    if (avctx->codec_id == CODEC_ID_NONE) {
        avctx->codec_id = codec->id;
        avctx->codec_type = codec->type;
    }
    avctx->frame_number = 0;
    int ret = codec->init ? codec->init(avctx) : 0;
    // close is not called after a failed init, so init must free what it made. The context can
    // then be opened again, but a codec_id and codec_type taken above stay.
    if (ret < 0) {
        av_freep(&avctx->priv_data);
        avctx->codec = nullptr;
    }
    return ret;
}

int avcodec_decode_audio2(AVCodecContext *avctx, int16_t *samples, int *frame_size_ptr,
                          uint8_t *buf, int buf_size)
{
    if (!avctx->codec || !avctx->codec->decode)
        return -1;
    // The pointer brings the buffer's size in and takes the decoded bytes out. The buffer must
    // hold the library's maximum, one frame of 16-bit samples (2 channels of 2,352 make 9,408
    // bytes) and as many bytes as the input, since cda_decode copies buf_size bytes straight into
    // it.
    const int capacity = *frame_size_ptr;
    if (capacity < AVCODEC_MAX_AUDIO_FRAME_SIZE ||
        static_cast<int64_t>(capacity) <
            static_cast<int64_t>(avctx->channels) * avctx->frame_size * 2 ||
        capacity < buf_size)
        return -1;
    // Empty input never reaches the codec and is not counted in frame_number.
    if (buf_size < 1) {
        *frame_size_ptr = 0;
        return 0;
    }
    int ret = avctx->codec->decode(avctx, samples, frame_size_ptr, buf, buf_size);
    ++avctx->frame_number;
    return ret;
}

int avcodec_close(AVCodecContext *avctx)
{
    if (!avctx->codec)
        return -1;
    // Runs before the private block is freed, since dca_decode_close finds its state and frame
    // there.
    if (avctx->codec->close)
        avctx->codec->close(avctx);
    av_freep(&avctx->priv_data);
    avctx->codec = nullptr;
    return 0;
}

AVFrame *avcodec_alloc_frame(void)
{
    if (failing_frames > 0) {
        --failing_frames;
        return nullptr;
    }
    auto *frame = static_cast<AVFrame *>(av_mallocz(FRAME_BYTES));
    if (frame) {
        frame->pts = AV_NOPTS_VALUE;
        frame->key_frame = 1;
    }
    return frame;
}

}  // extern "C"

// A new count replaces what is left of the old one; 0 ends the failures.
void host_fail_next_frames(int count)
{
    failing_frames = count;
}
