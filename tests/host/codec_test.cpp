// Opening a codec on a context, decoding audio through the library and closing.
#include <cstring>
#include <memory>
#include <vector>

#include "host_fixture.h"

namespace {

// A decoder whose calls the tests count; one at a time.
struct fake_codec {
    AVCodec desc{};
    int init_result = 0;
    // What decode returns and what it reports as written are set separately, so a test can tell
    // the two values apart on their way through the library.
    int decode_result = 0;
    int decode_output = 0;  // bytes the decoder says it wrote
    int inits = 0, decodes = 0, closes = 0;
    bool priv_zeroed = false;
    int last_buf_size = -1;
    int last_capacity = -1;

    fake_codec()
    {
        // The codec's callbacks are plain function pointers without an argument for the test's
        // object, so they find it through this static pointer. A second fake_codec would take over
        // the calls of the first, and the object has to outlive every call made through its desc.
        current() = this;
        desc.name = "fake";
        desc.type = CODEC_TYPE_AUDIO;
        desc.id = static_cast<CodecID>(0x4242);
        // Gives the library a size to allocate, so that init has 32 bytes to inspect.
        desc.priv_data_size = 32;
        desc.init = init;
        desc.decode = decode;
        desc.close = close;
    }

    static fake_codec *&current()
    {
        static fake_codec *codec;
        return codec;
    }

    static int init(AVCodecContext *ctx)
    {
        fake_codec *c = current();
        ++c->inits;
        // Starts as "there is a block", and any non-zero byte then clears it. With a null block
        // the loop does not run and the result stays false.
        c->priv_zeroed = ctx->priv_data != nullptr;
        for (int i = 0; ctx->priv_data && i < c->desc.priv_data_size; ++i)
            if (static_cast<uint8_t *>(ctx->priv_data)[i] != 0)
                c->priv_zeroed = false;
        return c->init_result;
    }

    static int decode(AVCodecContext *, void *, int *size, uint8_t *, int buf_size)
    {
        fake_codec *c = current();
        ++c->decodes;
        c->last_buf_size = buf_size;
        // *size is both input and output: the room on entry, the bytes written on return. It has
        // to be saved before the next line replaces it.
        c->last_capacity = *size;
        *size = c->decode_output;
        return c->decode_result;
    }

    static int close(AVCodecContext *)
    {
        ++current()->closes;
        return 0;
    }
};

struct context_deleter {
    // Frees the context without closing a codec, so a test that opened one successfully closes it
    // first.
    void operator()(AVCodecContext *ctx) const { av_free(ctx); }
};
using context_ptr = std::unique_ptr<AVCodecContext, context_deleter>;

using HostCodec = HostTest;

TEST_F(HostCodec, OpenGivesTheCodecItsPrivateDataAndCloseTakesItBack)
{
    fake_codec codec;
    context_ptr ctx(avcodec_alloc_context());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->codec_id, CODEC_ID_NONE);
    EXPECT_EQ(ctx->priv_data, nullptr);

    ASSERT_EQ(avcodec_open(ctx.get(), &codec.desc), 0);
    EXPECT_EQ(codec.inits, 1);
    EXPECT_TRUE(codec.priv_zeroed);
    EXPECT_EQ(ctx->codec, &codec.desc);
    EXPECT_EQ(ctx->codec_id, codec.desc.id);  // a context nobody described takes the codec's
    EXPECT_EQ(ctx->codec_type, CODEC_TYPE_AUDIO);
    // The refused second open must not disturb the first: the close below still succeeds and
    // reaches the codec exactly once.
    EXPECT_EQ(avcodec_open(ctx.get(), &codec.desc), -1);  // already open

    EXPECT_EQ(avcodec_close(ctx.get()), 0);
    EXPECT_EQ(codec.closes, 1);
    EXPECT_EQ(ctx->codec, nullptr);
    EXPECT_EQ(ctx->priv_data, nullptr);
}

TEST_F(HostCodec, OpenKeepsWhatTheDemuxerDescribed)
{
    fake_codec codec;
    context_ptr ctx(avcodec_alloc_context());
    ctx->codec_id = CODEC_ID_DTS;
    ctx->codec_type = CODEC_TYPE_AUDIO;
    ASSERT_EQ(avcodec_open(ctx.get(), &codec.desc), 0);
    // The codec's own id is a different one, so this shows that a description already present is
    // not overwritten.
    EXPECT_EQ(ctx->codec_id, CODEC_ID_DTS);
    avcodec_close(ctx.get());
}

TEST_F(HostCodec, AFailingInitLeavesTheContextClosed)
{
    fake_codec codec;
    codec.init_result = -7;
    context_ptr ctx(avcodec_alloc_context());
    EXPECT_EQ(avcodec_open(ctx.get(), &codec.desc), -7);
    EXPECT_EQ(ctx->codec, nullptr);
    EXPECT_EQ(ctx->priv_data, nullptr);
    // After the failed init there is no codec on the context, so closing is an error and the
    // codec's close is not called.
    EXPECT_EQ(avcodec_close(ctx.get()), -1);
    EXPECT_EQ(codec.closes, 0);
}

TEST_F(HostCodec, DecodeAudio2RefusesSmallBuffersAndSkipsEmptyInput)
{
    // A frame needs frame_size * channels * 2 bytes: 20000 * 6 * 2 = 240,000, so 200,000 is
    // refused and 240,000 is just enough. With no channels only the fixed minimum of 192,000
    // applies. A refusal leaves the size as it was, whereas empty or negative input sets it to 0
    // and returns 0.
    struct Case {
        const char *name;
        int capacity;
        int channels;
        int frame_size;
        int buf_size;
        int result;
        bool decoded;
        int out_size;  // *frame_size_ptr afterwards
    };
    // clang-format off
    constexpr Case cases[] = {
        {"decodes", 192000, 2, 1024, 9408, 9408, true, 4096},
        {"below the library's minimum", 191999, 0, 0, 10, -1, false, 191999},
        {"below a frame of every channel", 200000, 6, 20000, 10, -1, false, 200000},
        {"exactly a frame of every channel", 240000, 6, 20000, 10, 10, true, 4096},
        {"below the input", 192000, 2, 1024, 192001, -1, false, 192000},
        {"empty input", 192000, 2, 1024, 0, 0, false, 0},
        {"negative input", 192000, 2, 1024, -5, 0, false, 0},
    };
    // clang-format on
    fake_codec codec;
    codec.decode_output = 4096;
    context_ptr ctx(avcodec_alloc_context());
    ASSERT_EQ(avcodec_open(ctx.get(), &codec.desc), 0);
    // 150,000 samples are 300,000 bytes, more than the largest capacity in the table, and the
    // input buffer likewise exceeds the largest buf_size.
    std::vector<int16_t> out(150000);
    std::vector<uint8_t> in(200000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        codec.decodes = 0;
        // The fake decoder claims to have used its whole input, so a matching result shows that
        // the library passes the return value on.
        codec.decode_result = c.buf_size;
        ctx->channels = c.channels;
        ctx->frame_size = c.frame_size;
        int size = c.capacity;
        EXPECT_EQ(avcodec_decode_audio2(ctx.get(), out.data(), &size, in.data(), c.buf_size),
                  c.result);
        EXPECT_EQ(codec.decodes, c.decoded ? 1 : 0);
        EXPECT_EQ(size, c.out_size);
        if (c.decoded) {
            EXPECT_EQ(codec.last_buf_size, c.buf_size);
            EXPECT_EQ(codec.last_capacity, c.capacity);
        }
    }
    avcodec_close(ctx.get());

    int size = AVCODEC_MAX_AUDIO_FRAME_SIZE;
    EXPECT_EQ(avcodec_decode_audio2(ctx.get(), out.data(), &size, in.data(), 10), -1);  // closed
}

TEST_F(HostCodec, ANewFrameIsClearedWithNoTimeAndAKeyFrame)
{
    AVFrame *frame = avcodec_alloc_frame();
    ASSERT_NE(frame, nullptr);
    // The time and the key-frame flag are the two fields checked here whose default is not zero.
    EXPECT_EQ(frame->pts, AV_NOPTS_VALUE);
    EXPECT_EQ(frame->key_frame, 1);
    EXPECT_EQ(frame->data[0], nullptr);
    EXPECT_EQ(frame->linesize[0], 0);
    EXPECT_EQ(frame->pict_type, 0);
    av_free(frame);

    // Only the next allocation fails, and the one after it succeeds again.
    host_fail_frame_allocations(1);
    EXPECT_EQ(avcodec_alloc_frame(), nullptr);
    frame = avcodec_alloc_frame();
    EXPECT_NE(frame, nullptr);
    av_free(frame);
}

}  // namespace
