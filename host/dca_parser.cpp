// The DTS parser "dca": splits a stream of any of the four forms into whole frames, each
// starting at its sync word and as long as its header says. Bytes that begin no frame
// (before the first one, between frames) come out as units of their own, so that the
// units' bytes in order are the input's.
#include <cstring>

#include "dca_decoder.h"
#include "dca_frame.h"
#include "internal.h"

namespace {

// Bytes that begin no frame are handed on at the latest once this many have gathered.
constexpr int MAX_GAP_BYTES = 16384;

struct dca_parse_context {
    uint8_t *held;  // from the start of the next unit
    int used;
    int capacity;
    int handed;  // the unit handed on at the last call, dropped at this one
    int searched;  // positions 1 to searched - 1 of held begin no frame
};

bool hold(dca_parse_context *c, const uint8_t *buf, int size)
{
    if (size > c->capacity - c->used) {
        int want = std::max({c->used + size, c->capacity * 2, 32768});
        auto *grown = static_cast<uint8_t *>(av_malloc(static_cast<unsigned>(want)));
        if (!grown)
            return false;
        if (c->used)
            std::memcpy(grown, c->held, static_cast<size_t>(c->used));
        av_free(c->held);
        c->held = grown;
        c->capacity = want;
    }
    std::memcpy(c->held + c->used, buf, static_cast<size_t>(size));
    c->used += size;
    return true;
}

// The length of the unit at the start of what is held, or 0 while more bytes are needed
// to tell.
int next_unit(dca_parse_context *c)
{
    int frame = host_dca::frame_at(c->held, c->used);
    if (frame > 0)
        return frame <= c->used ? frame : 0;
    if (frame < 0)
        return 0;
    int j = std::max(c->searched, 1);
    for (; j < c->used; ++j) {
        int next = host_dca::frame_at(c->held + j, c->used - j);
        if (next > 0)
            return j;
        if (next < 0)
            break;
    }
    c->searched = j;
    return j >= MAX_GAP_BYTES ? j : 0;
}

int dca_parse(AVCodecParserContext *s, AVCodecContext *, const uint8_t **poutbuf, int *poutbuf_size,
              const uint8_t *buf, int buf_size)
{
    auto *c = static_cast<dca_parse_context *>(s->priv_data);
    *poutbuf = nullptr;
    *poutbuf_size = 0;
    if (c->handed > 0) {
        c->used -= c->handed;
        std::memmove(c->held, c->held + c->handed, static_cast<size_t>(c->used));
        c->handed = 0;
        c->searched = 0;
    }
    int held_before = c->used;
    if (buf_size > 0 && !hold(c, buf, buf_size))
        return buf_size;  // no memory: the input is lost, as the library loses it
    int unit = next_unit(c);
    if (buf_size <= 0 && unit == 0)
        unit = c->used;  // the end: what is left, a cut frame included
    if (unit == 0)
        return buf_size;
    // Only the input up to the unit's end is taken; the rest comes again at the next call.
    c->used = std::max(unit, held_before);
    *poutbuf = c->held;
    *poutbuf_size = unit;
    c->handed = unit;
    return buf_size > 0 ? c->used - held_before : 0;
}

void dca_parse_close(AVCodecParserContext *s)
{
    auto *c = static_cast<dca_parse_context *>(s->priv_data);
    av_freep(&c->held);
}

}  // namespace

AVCodecParser host_dca_parser = {
    {CODEC_ID_DTS, CODEC_ID_NONE, CODEC_ID_NONE, CODEC_ID_NONE, CODEC_ID_NONE},
    sizeof(dca_parse_context),
    nullptr,
    dca_parse,
    dca_parse_close,
    nullptr,
    nullptr,
};
