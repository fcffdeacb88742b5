// The registered codec parsers and a parser context's life: what av_read_frame splits a
// stream's packets with.
#include "internal.h"

// Keeps a linked list of parsers and makes a context for the first one that lists a stream's
// codec. The context is then passed to each parse call and finally to av_parser_close, which
// releases it. The list's links lie in the parsers themselves, so one already listed must not be
// registered again: the list would loop.
static AVCodecParser *first_parser = nullptr;

extern "C" {

// As the library does: the newest first.
void av_register_codec_parser(AVCodecParser *parser)
{
    parser->next = first_parser;
    first_parser = parser;
}

AVCodecParserContext *av_parser_init(int codec_id)
{
    // Unused codec_ids entries hold this value, so the search would match a parser with a spare
    // entry.
    if (codec_id == CODEC_ID_NONE)
        return nullptr;
    AVCodecParser *parser = first_parser;
    for (; parser; parser = parser->next)
        if (std::find(std::begin(parser->codec_ids), std::end(parser->codec_ids), codec_id) !=
            std::end(parser->codec_ids))
            break;
    if (!parser)
        return nullptr;
    auto *s = static_cast<AVCodecParserContext *>(av_mallocz(sizeof(AVCodecParserContext)));
    if (!s)
        return nullptr;
    s->parser = parser;
    // Zeroed memory is the starting state of a parser without parser_init: dca_parse relies on
    // held being null and used 0.
    if (parser->priv_data_size > 0 &&
        !(s->priv_data = av_mallocz(static_cast<unsigned>(parser->priv_data_size)))) {
        av_free(s);
        return nullptr;
    }
    // parser_close is not called after a failed parser_init, which must itself release what it
    // allocated.
    if (parser->parser_init && parser->parser_init(s) != 0) {
        av_free(s->priv_data);
        av_free(s);
        return nullptr;
    }
    return s;
}

int av_parser_parse(AVCodecParserContext *s, AVCodecContext *avctx, uint8_t **poutbuf,
                    int *poutbuf_size, const uint8_t *buf, int buf_size, int64_t, int64_t)
{
    const uint8_t *out = nullptr;
    *poutbuf_size = 0;
    int used = s->parser->parser_parse(s, avctx, &out, poutbuf_size, buf, buf_size);
    *poutbuf = const_cast<uint8_t *>(out);
    return used;
}

void av_parser_close(AVCodecParserContext *s)
{
    // flush_reading passes null for streams that have no parser.
    if (!s)
        return;
    // Comes before priv_data is freed, since dca_parse_close reaches its buffer through it.
    if (s->parser->parser_close)
        s->parser->parser_close(s);
    av_free(s->priv_data);
    av_free(s);
}

}  // extern "C"

void host_forget_parsers()
{
    first_parser = nullptr;
}
