// What the two libraries share beyond the public host.h; not part of either library's
// exported interface.
#pragma once

#include <algorithm>
#include <iterator>
#include <cstring>

#include "host.h"

// The library's codec contexts are larger than the members declared in ffmpeg51.h (832 or
// 840 bytes on i686); allocate at least that much so a context is the size the library's is.
constexpr unsigned HOST_CODEC_CONTEXT_BYTES = std::max<unsigned>(sizeof(AVCodecContext), 1024);

// avcodec_alloc_context's body, inlined into libavformat as well: av_new_stream needs a
// codec context, and the format library must not depend on the codec library (the codec
// library takes av_malloc from it).
inline AVCodecContext *host_new_codec_context()
{
    auto *ctx = static_cast<AVCodecContext *>(av_mallocz(HOST_CODEC_CONTEXT_BYTES));
    if (ctx) {
        ctx->time_base = AVRational{0, 1};
        ctx->codec_type = CODEC_TYPE_VIDEO;  // the library's default; demuxers set audio
        ctx->codec_id = CODEC_ID_NONE;
    }
    return ctx;
}

// What the test hooks (testing/) reach. Hidden, so that the shipped libraries, which are
// built from the same objects without the hooks, export none of it.
#if defined(__ELF__)
#pragma GCC visibility push(hidden)
#endif
void host_forget_formats();
void host_forget_parsers();
void host_forget_codecs();
// The next `count` calls of av_new_packet fail; of avcodec_alloc_frame give no frame.
void host_fail_next_packets(int count);
void host_fail_next_frames(int count);
long host_live_blocks();
#if defined(__ELF__)
#pragma GCC visibility pop
#endif

extern "C" {
// Only the test builds of the libraries have it: host_reset_registrations lives in the
// format library, which every user of the host links; the codec library, loaded after it,
// hands it the function that forgets the codecs.
void host_on_reset_registrations(void (*forget_codecs)(void));
}
