// The registered codecs: registration, the library's own decoders and lookup.
#include <cstring>

#include "dca_decoder.h"
#include "internal.h"

static AVCodec *first_avcodec = nullptr;
static bool own_codecs_registered = false;

extern "C" {

// As the library does: append and terminate, so registering a codec again cuts off every
// codec registered after its first registration.
void register_avcodec(AVCodec *codec)
{
    AVCodec **p = &first_avcodec;
    while (*p)
        p = &(*p)->next;
    *p = codec;
    codec->next = nullptr;
}

void avcodec_register_all(void)
{
    if (own_codecs_registered)
        return;
    own_codecs_registered = true;
    register_avcodec(&host_dca_decoder);
    av_register_codec_parser(&host_dca_parser);
}

AVCodec *avcodec_find_decoder(CodecID id)
{
    for (AVCodec *c = first_avcodec; c; c = c->next)
        if (c->decode && c->id == id)
            return c;
    return nullptr;
}

AVCodec *avcodec_find_decoder_by_name(const char *name)
{
    for (AVCodec *c = first_avcodec; c; c = c->next)
        if (c->decode && c->name && std::strcmp(c->name, name) == 0)
            return c;
    return nullptr;
}

}  // extern "C"

void host_forget_codecs()
{
    first_avcodec = nullptr;
    own_codecs_registered = false;
}
