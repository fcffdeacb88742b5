#include "cda_audio.h"

#include <cstring>

#include "cd_da.h"

namespace {
// The stereo sample frames of one 9,408-byte packet: four sectors of 588, as many as one
// sector has bytes.
constexpr int CDA_FRAME_SIZE = SECTOR_BYTES;
}  // namespace

int cda_decode_init(AVCodecContext *avctx)
{
    int channels = avctx->channels;
    avctx->frame_size = CDA_FRAME_SIZE;
    avctx->block_align = channels * 2;
    AVFrame *frame = avcodec_alloc_frame();
    if (!frame)
        return AVERROR_NOMEM;
    avctx->coded_frame = frame;
    frame->key_frame = 1;
    return 0;
}

int cda_decode(AVCodecContext *, void *outdata, int *outdata_size, uint8_t *buf, int buf_size)
{
    if (buf_size > 0)
        std::memcpy(outdata, buf, static_cast<size_t>(buf_size));
    *outdata_size = buf_size;
    return buf_size;
}

int cda_close(AVCodecContext *)
{
    return 0;
}

AVCodec cda_audio_decoder = {
    /* name */ "cda_audio",
    /* type */ CODEC_TYPE_AUDIO,
    /* id */ CODEC_ID_CDA,
    /* priv_data_size */ 1,
    /* init */ cda_decode_init,
    /* encode */ nullptr,
    /* close */ cda_close,
    /* decode */ cda_decode,
    /* capabilities */ 0,
    /* next */ nullptr,
    /* flush */ nullptr,
    /* supported_framerates */ nullptr,
    /* pix_fmts */ nullptr,
};
