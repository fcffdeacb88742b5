// The codec "cda_audio": decodes raw CD-DA sectors, which already are the samples.
#pragma once

#include "cda_codec_id.h"

extern AVCodec cda_audio_decoder;

int cda_decode_init(AVCodecContext *avctx);
int cda_decode(AVCodecContext *avctx, void *outdata, int *outdata_size, uint8_t *buf, int buf_size);
// Ignores its argument: it is also the callback the plug-in hands to the host.
int cda_close(AVCodecContext *avctx);
