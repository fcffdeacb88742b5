// The library's DTS decoder on a real stream, made at test time by the encoder script.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dts_forms.h"
#include "host_fixture.h"

namespace {

using cda_fixtures::dts_form;

constexpr int seconds = 2;
constexpr int cd_packet = 9408;  // four sectors, what a CD track's packets hold

struct decoded {
    std::vector<int16_t> samples;
    int channels = 0;
    int sample_rate = 0;
    bool overran = false;  // a call reported more than the room it was given
};

// The encoder's 16-bit big-endian stream, made once per test process.
const std::vector<uint8_t> &encoded_be16(const std::string &path)
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        std::string command = std::string("'") + HOST_TEST_MAKE_DTS + "' '" + path + "' " + std::to_string(seconds);
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return bytes;
}

// The stream in another form. A DTS-CD starts every frame on a word boundary, so each
// frame is converted by itself: that holds whatever frame size the encoder chose.
std::vector<uint8_t> in_form(const std::vector<uint8_t> &be16, dts_form form)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (pos + 8 <= be16.size()) {
        const uint8_t *h = &be16[pos];
        size_t frame = ((size_t{h[5]} & 0x3) << 12 | size_t{h[6]} << 4 | h[7] >> 4) + 1;
        frame = std::min(frame, be16.size() - pos);
        std::vector<uint8_t> converted =
            cda_fixtures::convert_dts(std::vector<uint8_t>(h, h + frame), form);
        out.insert(out.end(), converted.begin(), converted.end());
        pos += frame;
    }
    return out;
}

double rms(const std::vector<int16_t> &samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class host_dca_decoder : public host_test {
protected:
    void SetUp() override
    {
        host_test::SetUp();
        avcodec_register_all();
        codec_ = avcodec_find_decoder(CODEC_ID_DTS);
        ASSERT_NE(codec_, nullptr);
        be16_ = encoded_be16(scratch_path("tones.dts"));
        ASSERT_GT(be16_.size(), 100000u) << "the encoder script made no stream";
    }

    // Decodes `stream` fed in packets of `packet` bytes through the library, or straight
    // through the decoder with `room` bytes of output when room is given (the library
    // insists on 192,000); straight calls end with empty input until nothing more comes.
    decoded decode(const std::vector<uint8_t> &stream, size_t packet, int room = 0)
    {
        decoded result;
        AVCodecContext *ctx = avcodec_alloc_context();
        EXPECT_EQ(avcodec_open(ctx, codec_), 0);
        const int capacity = room ? room : AVCODEC_MAX_AUDIO_FRAME_SIZE;
        std::vector<int16_t> out(static_cast<size_t>(capacity) / 2);
        std::vector<uint8_t> input;
        auto take = [&](int size, int ret, int in_size) {
            EXPECT_EQ(ret, in_size);
            if (size > capacity)
                result.overran = true;
            result.samples.insert(result.samples.end(), out.begin(), out.begin() + std::min(size, capacity) / 2);
        };
        for (size_t pos = 0; pos < stream.size(); pos += packet) {
            input.assign(stream.begin() + static_cast<long>(pos),
                         stream.begin() + static_cast<long>(std::min(stream.size(), pos + packet)));
            int in_size = static_cast<int>(input.size());
            int size = capacity;
            int ret = room ? codec_->decode(ctx, out.data(), &size, input.data(), in_size)
                           : avcodec_decode_audio2(ctx, out.data(), &size, input.data(), in_size);
            take(size, ret, in_size);
        }
        while (room) {
            int size = capacity;
            take(size, codec_->decode(ctx, out.data(), &size, nullptr, 0), 0);
            if (size == 0)
                break;
        }
        result.channels = ctx->channels;
        result.sample_rate = ctx->sample_rate;
        avcodec_close(ctx);
        av_free(ctx);
        return result;
    }

    AVCodec *codec_ = nullptr;
    std::vector<uint8_t> be16_;
};

TEST_F(host_dca_decoder, decodes_a_dts_cd_stream_to_stereo_at_44100)
{
    decoded le14 = decode(in_form(be16_, dts_form::le14), cd_packet);
    EXPECT_EQ(le14.channels, 2);
    EXPECT_EQ(le14.sample_rate, 44100);
    EXPECT_FALSE(le14.overran);
    size_t frames = le14.samples.size() / 2;
    EXPECT_GE(frames, size_t{seconds * 44100});
    EXPECT_LT(frames, size_t{seconds * 44100 + 2048});
    // Two tones at an eighth of full scale: an RMS near 4,096 / sqrt(2).
    EXPECT_GT(rms(le14.samples), 2000);
    EXPECT_LT(rms(le14.samples), 4000);
}

TEST_F(host_dca_decoder, every_form_decodes_to_the_same_samples)
{
    decoded reference = decode(be16_, cd_packet);
    ASSERT_GT(reference.samples.size(), 0u);
    for (dts_form form : {dts_form::le16, dts_form::be14, dts_form::le14}) {
        SCOPED_TRACE(cda_fixtures::dts_form_name(form));
        decoded d = decode(in_form(be16_, form), cd_packet);
        EXPECT_EQ(d.samples.size(), reference.samples.size());
        EXPECT_TRUE(d.samples == reference.samples);
    }
}

TEST_F(host_dca_decoder, packet_boundaries_and_leading_bytes_do_not_matter)
{
    std::vector<uint8_t> le14 = in_form(be16_, dts_form::le14);
    decoded reference = decode(le14, cd_packet);
    struct Case {
        const char *name;
        size_t lead;  // bytes before the first frame
        size_t packet;
    };
    constexpr Case kCases[] = {
        {"tiny packets", 0, 7},
        {"many frames a packet", 0, 100000},
        {"one byte off", 1, cd_packet},
        {"two bytes off", 2, 1001},
        {"three bytes off", 3, cd_packet},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream(c.lead, 0x11);
        stream.insert(stream.end(), le14.begin(), le14.end());
        decoded d = decode(stream, c.packet);
        EXPECT_TRUE(d.samples == reference.samples) << d.samples.size() << " samples, not " << reference.samples.size();
    }
}

TEST_F(host_dca_decoder, output_that_does_not_fit_waits_for_the_next_call)
{
    decoded reference = decode(be16_, cd_packet);
    // Room for one frame of 512 stereo samples and a bit: the rest must stay queued.
    decoded tight = decode(be16_, cd_packet, 3000);
    EXPECT_FALSE(tight.overran);
    EXPECT_EQ(tight.samples.size(), reference.samples.size());
    EXPECT_TRUE(tight.samples == reference.samples);
}

TEST_F(host_dca_decoder, a_cut_frame_gives_only_the_whole_frames_before_it)
{
    decoded whole = decode(be16_, cd_packet);
    // Frames of scripts/make-dts.sh are 1,792 bytes in 16-bit words.
    std::vector<uint8_t> cut(be16_.begin(), be16_.begin() + 10 * 1792 + 1000);
    decoded d = decode(cut, cd_packet);
    ASSERT_EQ(d.samples.size(), size_t{10 * 512 * 2});
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), whole.samples.begin()));
}

}  // namespace
