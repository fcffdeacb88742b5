/*
 * Checks the decoder that passes packets on as they are, first by calling its functions directly,
 * then through the library's register, find, open and decode calls. cda_close does not free the
 * coded frame, so each test that gets one frees it before the context.
 */
#include "cda_audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host_test_hooks.h"

namespace {

TEST(CdaAudio, CopiesEachPacketUnchanged)
{
    // 9408 is a packet of four sectors; 7 and 1 are not whole sample frames and are copied all the
    // same.
    for (int length : {9408, 4, 7, 1}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> in(length);
        for (int i = 0; i < length; ++i)
            in[i] = static_cast<uint8_t>(i * 7 + 3);
        // The spare bytes show a write past the packet's end.
        std::vector<uint8_t> out(length + 16, 0xEE);
        // A size that makes no sense as a room for output: the decoder only sets it and does not
        // take it as a limit.
        int out_size = -5;
        EXPECT_EQ(cda_decode(nullptr, out.data(), &out_size, in.data(), length), length);
        EXPECT_EQ(out_size, length);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
        EXPECT_EQ(out[length], 0xEE);
    }
}

TEST(CdaAudio, AnEmptyInputWritesNothing)
{
    uint8_t out[4] = {1, 2, 3, 4};
    int out_size = 99;
    EXPECT_EQ(cda_decode(nullptr, out, &out_size, nullptr, 0), 0);
    EXPECT_EQ(out_size, 0);
    EXPECT_EQ(out[0], 1);
}

TEST(CdaAudio, InitDescribesWholeSampleFramesOfEitherChannelCount)
{
    long live = host_live_allocations();
    // block_align is two bytes for each channel, while frame_size stays 2352 for both counts.
    for (auto [channels, block_align] : {std::pair{2, 4}, {1, 2}}) {
        SCOPED_TRACE(channels);
        AVCodecContext *ctx = avcodec_alloc_context();
        ctx->channels = channels;
        ASSERT_EQ(cda_decode_init(ctx), 0);
        EXPECT_EQ(ctx->frame_size, 2352);
        EXPECT_EQ(ctx->block_align, block_align);
        ASSERT_NE(ctx->coded_frame, nullptr);
        EXPECT_EQ(ctx->coded_frame->key_frame, 1);
        EXPECT_EQ(cda_close(ctx), 0);
        av_free(ctx->coded_frame);
        av_free(ctx);
    }
    // Holds only if the frame and the context were both freed, once for each channel count.
    EXPECT_EQ(host_live_allocations(), live);
}

TEST(CdaAudio, DecodesThroughTheLibraryAtCdRate)
{
    // Registrations are global, so those of earlier tests are cleared before the lookup.
    host_reset_registrations();
    register_avcodec(&cda_audio_decoder);
    AVCodec *codec = avcodec_find_decoder(CODEC_ID_CDA);
    ASSERT_EQ(codec, &cda_audio_decoder);
    AVCodecContext *ctx = avcodec_alloc_context();
    ctx->channels = 2;
    ctx->sample_rate = 44100;
    ASSERT_EQ(avcodec_open(ctx, codec), 0);
    std::vector<uint8_t> in(9408, 0x5A);
    // The constant counts bytes, so half as many 16-bit samples make the room.
    std::vector<int16_t> out(AVCODEC_MAX_AUDIO_FRAME_SIZE / 2);
    int out_size = AVCODEC_MAX_AUDIO_FRAME_SIZE;
    EXPECT_EQ(avcodec_decode_audio2(ctx, out.data(), &out_size, in.data(), 9408), 9408);
    EXPECT_EQ(out_size, 9408);
    // 9408 bytes are 4704 samples, so this is the last one.
    EXPECT_EQ(out[4703], 0x5A5A);
    EXPECT_EQ(avcodec_close(ctx), 0);
    av_free(ctx->coded_frame);
    av_free(ctx);
}

TEST(CdaAudio, InitWithoutAFrameFailsForLackOfMemory)
{
    // The library gives no frame when it is out of memory; the codec says so.
    AVCodecContext *ctx = avcodec_alloc_context();
    ctx->channels = 2;
    host_fail_frame_allocations(1);
    EXPECT_EQ(cda_decode_init(ctx), AVERROR_NOMEM);
    // The pointer stays null, so only the context is left to free.
    EXPECT_EQ(ctx->coded_frame, nullptr);
    av_free(ctx);
}

TEST(CdaAudio, CloseIgnoresWhatItIsGiven)
{
    // plugin_open also hands this function to the host as its callback, so it cannot count on
    // being given a codec context.
    EXPECT_EQ(cda_close(nullptr), 0);
    AVCodecContext *ctx = avcodec_alloc_context();
    EXPECT_EQ(cda_close(ctx), 0);
    av_free(ctx);
}

TEST(CdaAudio, DescriptorIsADecoderOnly)
{
    EXPECT_STREQ(cda_audio_decoder.name, "cda_audio");
    EXPECT_EQ(cda_audio_decoder.type, CODEC_TYPE_AUDIO);
    EXPECT_EQ(static_cast<uint32_t>(cda_audio_decoder.id), 0xA0434441u);
    EXPECT_EQ(cda_audio_decoder.priv_data_size, 1);
    EXPECT_EQ(cda_audio_decoder.encode, nullptr);
    EXPECT_EQ(cda_audio_decoder.capabilities, 0);
    const uint8_t bytes_in_memory[] = {0x41, 0x44, 0x43, 0xA0};
    // Holds on a little-endian machine, where the lowest byte of the id comes first.
    EXPECT_EQ(std::memcmp(&cda_audio_decoder.id, bytes_in_memory, 4), 0);
}

}  // namespace
