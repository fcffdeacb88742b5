// A DTS-CD track played through the reference host as the host plays it: packets by
// av_read_frame, each decoded by the library's "dca" decoder, which takes whole frames
// only. It plays because the module asks the library to split the packets into frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_check.h"
#include "delivered_sectors.h"
#include "dts_frames.h"
#include "host_track.h"
#include "scratch_dir.h"

namespace {

using cda_platform::SECTOR_BYTES;
using cda_test::same_bytes;
using cda_test::track_path;

constexpr int SECONDS = 10;
constexpr uint32_t PCM_SECTORS = 100;

// The encoder's stream in 14-bit little-endian words, as a DTS-CD carries it; made once a
// process, in a file of the running test's own (CTest runs the tests in parallel).
const std::vector<uint8_t> &dts_cd_stream()
{
    static std::vector<uint8_t> le14;
    if (le14.empty()) {
        std::string path = (cda_test::scratch_dir() / "tone.dts").string();
        std::string command =
            std::string("'") + DTS_TEST_MAKE_DTS + "' '" + path + "' " + std::to_string(SECONDS);
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> be16{std::istreambuf_iterator<char>(in), {}};
            le14 = cda_mkdisc::convert_dts_frames(be16, cda_mkdisc::dts_form::le14);
        }
    }
    return le14;
}

struct played {
    std::vector<uint8_t> bytes;  // what av_read_frame gave, in order
    std::vector<int> sizes;
    size_t samples = 0;
    int refused = 0;
    int result = 0;  // av_read_frame's last
};

class DtsPlayback : public cda_test::HostTrack {
protected:
    void SetUp() override
    {
        HostTrack::SetUp();
        avcodec_register_all();
        const auto &stream = dts_cd_stream();
        ASSERT_GT(stream.size(), 1000000u) << "the encoder script made no stream";
        uint32_t dts_sectors =
            static_cast<uint32_t>((stream.size() + SECTOR_BYTES - 1) / SECTOR_BYTES);
        std::vector<uint8_t> image(size_t{PCM_SECTORS + dts_sectors} * SECTOR_BYTES);
        std::copy(stream.begin(), stream.end(), image.begin() + PCM_SECTORS * SECTOR_BYTES);
        mount(std::make_shared<cda_platform::memory_drive>(
            1, std::vector<cda_platform::track_layout>{{0}, {PCM_SECTORS}}, image));
        ASSERT_EQ(open(track_path(2)), 0);
        ASSERT_EQ(ctx_->streams[0]->codec->codec_id, CODEC_ID_DTS);
    }

    void TearDown() override
    {
        HostTrack::TearDown();
        host_reset_registrations();
    }

    // Every packet to the end, decoded when `decode` says so.
    played play(bool decode)
    {
        played p;
        AVCodecContext *codec = ctx_->streams[0]->codec;
        if (decode) {
            EXPECT_EQ(avcodec_open(codec, avcodec_find_decoder(CODEC_ID_DTS)), 0);
        }
        std::vector<int16_t> samples(AVCODEC_MAX_AUDIO_FRAME_SIZE / 2);
        for (;;) {
            AVPacket pkt;
            p.result = av_read_frame(ctx_, &pkt);
            if (p.result < 0)
                break;
            p.bytes.insert(p.bytes.end(), pkt.data, pkt.data + pkt.size);
            p.sizes.push_back(pkt.size);
            if (decode) {
                int size = AVCODEC_MAX_AUDIO_FRAME_SIZE;
                if (avcodec_decode_audio2(codec, samples.data(), &size, pkt.data, pkt.size) < 0)
                    ++p.refused;
                else
                    p.samples += static_cast<size_t>(size) / 2;
            }
            av_free_packet(&pkt);
        }
        if (decode)
            avcodec_close(codec);
        return p;
    }

    // The bytes of the track the module delivers from `first` on.
    std::vector<uint8_t> delivered(uint32_t first = 0) const
    {
        uint32_t track = static_cast<uint32_t>(drive_->image().size() / SECTOR_BYTES) - PCM_SECTORS;
        const uint8_t *at = drive_->image().data() + size_t{PCM_SECTORS + first} * SECTOR_BYTES;
        return std::vector<uint8_t>(at, at + size_t{cda_test::delivered_sectors(track, first)} *
                                                 SECTOR_BYTES);
    }
};

TEST_F(DtsPlayback, PlaysInWholeFramesBecauseTheModuleAskedForParsing)
{
    EXPECT_EQ(ctx_->streams[0]->need_parsing, AVSTREAM_PARSE_FULL);
    played p = play(true);
    EXPECT_EQ(p.result, AVERROR_IO);
    // The frames hold the track's bytes in order; all but the cut last are 2,048 bytes.
    EXPECT_TRUE(same_bytes(delivered(), p.bytes));
    ASSERT_GT(p.sizes.size(), 2u);
    for (size_t i = 0; i + 1 < p.sizes.size(); ++i)
        ASSERT_EQ(p.sizes[i], 2048) << "frame " << i;
    EXPECT_LE(p.refused, 1);
    size_t whole_frames = p.bytes.size() / 2048;
    EXPECT_EQ(p.samples, whole_frames * 512 * 2);
    EXPECT_GT(p.samples, size_t{(SECONDS - 5) * 44100 * 2});
}

TEST_F(DtsPlayback, DecodesToNothingWhenTheStreamAsksForNoParsing)
{
    ctx_->streams[0]->need_parsing = AVSTREAM_PARSE_NONE;
    played p = play(true);
    EXPECT_TRUE(same_bytes(delivered(), p.bytes));
    for (int size : p.sizes)
        ASSERT_EQ(size, static_cast<int>(PACKET_BYTES));
    EXPECT_EQ(p.samples, 0u);
    EXPECT_EQ(p.refused, static_cast<int>(p.sizes.size()));
}

TEST_F(DtsPlayback, GetsThePacketsAsReadFromALibraryWithoutADtsParser)
{
    host_reset_registrations();
    av_register_input_format(&cda_demuxer);
    played p = play(false);
    EXPECT_TRUE(same_bytes(delivered(), p.bytes));
    for (int size : p.sizes)
        ASSERT_EQ(size, static_cast<int>(PACKET_BYTES));
    EXPECT_EQ(ctx_->streams[0]->need_parsing, AVSTREAM_PARSE_NONE);
}

TEST_F(DtsPlayback, AFailedReadHandsOnWhatTheParserHoldsThenTheFailure)
{
    // The first packet holds 4 whole frames and 1,216 bytes of the fifth.
    drive_->fail_reads(
        [](uint64_t read, const auto &) { return read >= 3; });  // the open reads once
    std::vector<int> sizes;
    AVPacket pkt;
    int result;
    while ((result = av_read_frame(ctx_, &pkt)) == 0) {
        sizes.push_back(pkt.size);
        av_free_packet(&pkt);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(sizes, (std::vector<int>{2048, 2048, 2048, 2048, 1216}));
    EXPECT_EQ(av_read_frame(ctx_, &pkt), -1);
}

TEST_F(DtsPlayback, ASeekStartsTheFramesAfreshAtTheWholeSecond)
{
    ASSERT_EQ(av_seek_frame(ctx_, 0, 3500000, 0), 0);
    played p = play(true);
    EXPECT_TRUE(same_bytes(delivered(3 * 75), p.bytes));
    // 3 s of sectors is 258.4 frames: a cut frame first, then whole ones.
    EXPECT_GE(p.refused, 1);
    EXPECT_LE(p.refused, 2);
    EXPECT_GT(p.samples, size_t{(SECONDS - 8) * 44100 * 2});
}

}  // namespace
