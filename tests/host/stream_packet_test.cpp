// The streams and packets the library makes for a demuxer.
#include <cstring>

#include "fake_format.h"
#include "host_fixture.h"

namespace {

class host_stream_packet : public host_test {
protected:
    void SetUp() override
    {
        host_test::SetUp();
        format_.desc.flags = AVFMT_NOFILE;
        format_.header_streams = 0;
        ASSERT_EQ(av_open_input_file(&ic_, "", &format_.desc, 0, nullptr), 0);
    }

    void TearDown() override
    {
        av_close_input_file(ic_);
        host_test::TearDown();
    }

    fake_format format_{0, "streams"};
    AVFormatContext *ic_ = nullptr;
};

TEST_F(host_stream_packet, a_new_stream_has_the_librarys_defaults)
{
    AVStream *st = av_new_stream(ic_, 0x1234);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(ic_->nb_streams, 1u);
    EXPECT_EQ(ic_->streams[0], st);
    EXPECT_EQ(st->index, 0);
    EXPECT_EQ(st->id, 0x1234);
    EXPECT_EQ(st->time_base.num, 1);
    EXPECT_EQ(st->time_base.den, 90000);
    EXPECT_EQ(st->pts_wrap_bits, 33);
    EXPECT_EQ(st->start_time, AV_NOPTS_VALUE);
    EXPECT_EQ(st->duration, AV_NOPTS_VALUE);
    EXPECT_EQ(st->cur_dts, AV_NOPTS_VALUE);
    ASSERT_NE(st->codec, nullptr);
    EXPECT_EQ(st->codec->codec_type, CODEC_TYPE_VIDEO);
    EXPECT_EQ(st->codec->codec_id, CODEC_ID_NONE);
    EXPECT_EQ(st->codec->codec, nullptr);
    EXPECT_EQ(st->codec->priv_data, nullptr);
    EXPECT_EQ(st->codec->extradata, nullptr);
    EXPECT_EQ(st->codec->channels, 0);

    AVStream *second = av_new_stream(ic_, 7);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 1);
    EXPECT_NE(second->codec, st->codec);
}

TEST_F(host_stream_packet, there_are_at_most_20_streams)
{
    for (int i = 0; i < MAX_STREAMS; ++i)
        ASSERT_NE(av_new_stream(ic_, i), nullptr) << i;
    EXPECT_EQ(av_new_stream(ic_, MAX_STREAMS), nullptr);
    EXPECT_EQ(ic_->nb_streams, static_cast<unsigned>(MAX_STREAMS));
    // Closing frees them all (the fixture checks).
}

TEST_F(host_stream_packet, a_new_packet_has_cleared_padding_and_the_librarys_defaults)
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
        EXPECT_EQ(pkt.pts, AV_NOPTS_VALUE);
        EXPECT_EQ(pkt.dts, AV_NOPTS_VALUE);
        EXPECT_EQ(pkt.pos, -1);
        EXPECT_EQ(pkt.flags, 0);
        EXPECT_EQ(pkt.duration, 0);
        EXPECT_EQ(pkt.stream_index, 0);
        ASSERT_NE(pkt.destruct, nullptr);
        std::memset(pkt.data, 0xFF, static_cast<size_t>(size) + FF_INPUT_BUFFER_PADDING_SIZE);  // all of it is ours
        av_free_packet(&pkt);
        EXPECT_EQ(pkt.data, nullptr);
        EXPECT_EQ(pkt.size, 0);
    }
}

TEST_F(host_stream_packet, packet_allocation_fails_on_demand_and_for_negative_sizes)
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

TEST_F(host_stream_packet, init_packet_sets_the_defaults_and_keeps_the_data)
{
    uint8_t bytes[4] = {};
    AVPacket pkt;
    std::memset(&pkt, 0x5A, sizeof pkt);
    pkt.data = bytes;
    pkt.size = 4;
    av_init_packet(&pkt);
    EXPECT_EQ(pkt.data, bytes);
    EXPECT_EQ(pkt.size, 4);
    EXPECT_EQ(pkt.pts, AV_NOPTS_VALUE);
    EXPECT_EQ(pkt.dts, AV_NOPTS_VALUE);
    EXPECT_EQ(pkt.pos, -1);
    EXPECT_EQ(pkt.stream_index, 0);
    av_free_packet(&pkt);  // does not free what the library did not allocate
    EXPECT_EQ(pkt.data, nullptr);
}

}  // namespace
