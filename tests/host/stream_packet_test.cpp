// The streams and packets the library makes for a demuxer.
#include <cstring>

#include "fake_format.h"
#include "host_fixture.h"

namespace {

class HostStreamPacket : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        format_.desc.flags = AVFMT_NOFILE;
        format_.header_streams = 0;
        ASSERT_EQ(av_open_input_file(&ic_, "", &format_.desc, 0, nullptr), 0);
    }

    void TearDown() override
    {
        av_close_input_file(ic_);
        HostTest::TearDown();
    }

    fake_format format_{0, "streams"};
    AVFormatContext *ic_ = nullptr;
};

// What a demuxer that leaves a new stream as it comes gets: a video stream of a 90 kHz
// clock, so that a seek by time (stream -1) lands on it and is converted by that clock.
TEST_F(HostStreamPacket, AStreamLeftAsItComesIsVideoWithA90KhzClock)
{
    AVStream *audio = av_new_stream(ic_, 1);
    ASSERT_NE(audio, nullptr);
    audio->codec->codec_type = CODEC_TYPE_AUDIO;
    audio->time_base = {1, 44100};
    AVStream *untouched = av_new_stream(ic_, 2);
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(untouched->index, 1);
    EXPECT_NE(untouched->codec, audio->codec);  // each stream its own codec context

    ASSERT_EQ(av_seek_frame(ic_, -1, 2000000, 0), 0);
    EXPECT_EQ(format_.seek_stream, 1);
    EXPECT_EQ(format_.seek_timestamp, 2 * 90000);
    EXPECT_EQ(untouched->duration, AV_NOPTS_VALUE);  // no length until a demuxer gives one
}

TEST_F(HostStreamPacket, ThereAreAtMost20Streams)
{
    for (int i = 0; i < MAX_STREAMS; ++i)
        ASSERT_NE(av_new_stream(ic_, i), nullptr) << i;
    EXPECT_EQ(av_new_stream(ic_, MAX_STREAMS), nullptr);
    EXPECT_EQ(ic_->nb_streams, static_cast<unsigned>(MAX_STREAMS));
    // Closing frees them all (the fixture checks).
}

// A decoder may read past a packet's end into its padding: it must be there and zero.
TEST_F(HostStreamPacket, ANewPacketOwnsItsBytesAndAZeroPadding)
{
    for (int size : {0, 1, 4096}) {
        SCOPED_TRACE(size);
        AVPacket pkt;
        std::memset(&pkt, 0x5A, sizeof pkt);
        ASSERT_EQ(av_new_packet(&pkt, size), 0);
        ASSERT_NE(pkt.data, nullptr);
        EXPECT_EQ(pkt.size, size);
        for (int i = 0; i < FF_INPUT_BUFFER_PADDING_SIZE; ++i)
            EXPECT_EQ(pkt.data[size + i], 0) << i;
        EXPECT_EQ(pkt.pts, AV_NOPTS_VALUE);  // a demuxer that sets no time leaves none
        std::memset(pkt.data, 0xFF,
                    static_cast<size_t>(size) + FF_INPUT_BUFFER_PADDING_SIZE);  // all of it is ours
        av_free_packet(&pkt);
        EXPECT_EQ(pkt.data, nullptr);
        EXPECT_EQ(pkt.size, 0);
    }
}

TEST_F(HostStreamPacket, PacketAllocationFailsOnDemandAndForNegativeSizes)
{
    host_fail_packet_allocations(2);
    for (int i = 0; i < 2; ++i) {
        AVPacket pkt;
        av_init_packet(&pkt);
        pkt.data = reinterpret_cast<uint8_t *>(&pkt);
        pkt.size = 5;
        EXPECT_EQ(av_new_packet(&pkt, 100), AVERROR_NOMEM);
        EXPECT_EQ(pkt.data, nullptr);
        EXPECT_EQ(pkt.size, 0);
        av_free_packet(&pkt);
    }
    AVPacket pkt;
    ASSERT_EQ(av_new_packet(&pkt, 100), 0);
    av_free_packet(&pkt);

    for (int size : {-1, -8, -9, -100000}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(av_new_packet(&pkt, size), AVERROR_NOMEM);
        EXPECT_EQ(pkt.data, nullptr);
    }
}

// A packet over the caller's own bytes: freeing it forgets them and frees nothing.
TEST_F(HostStreamPacket, FreeingAPacketTheLibraryDidNotAllocateFreesNothing)
{
    uint8_t bytes[4] = {};
    AVPacket pkt;
    std::memset(&pkt, 0x5A, sizeof pkt);
    pkt.data = bytes;
    pkt.size = 4;
    av_init_packet(&pkt);
    EXPECT_EQ(pkt.data, bytes);
    EXPECT_EQ(pkt.size, 4);
    long before = host_live_allocations();
    av_free_packet(&pkt);
    EXPECT_EQ(pkt.data, nullptr);
    EXPECT_EQ(host_live_allocations(), before);
}

}  // namespace
