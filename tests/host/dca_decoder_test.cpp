// The library's DTS parser and decoder on a real stream, made at test time by the encoder
// script.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dts_forms.h"
#include "host_fixture.h"

namespace {

using cda_mkdisc::dts_form;

constexpr int SECONDS = 2;
constexpr int CD_PACKET = 9408;  // four sectors, what a CD track's packets hold

// What a run over many units adds up to. The samples of all channels are interleaved, and refused
// counts the units the decoder turned down.
struct decoded {
    std::vector<int16_t> samples;
    int channels = 0;
    int sample_rate = 0;
    bool overran = false;  // a call reported more than the room it was given
    int refused = 0;
};

// The encoder's 16-bit big-endian stream, made once per test process.
const std::vector<uint8_t> &encoded_be16(const std::string &path)
{
    static std::vector<uint8_t> bytes;
    // path matters only until a stream has been made, as later calls return the stored bytes. If
    // the script fails, the vector stays empty and the next call tries again.
    if (bytes.empty()) {
        std::string command =
            std::string("'") + HOST_TEST_MAKE_DTS + "' '" + path + "' " + std::to_string(SECONDS);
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
    // The frame size reaches into the eighth byte of the header, so a rest shorter than 8 bytes
    // cannot be read as a frame and is dropped.
    while (pos + 8 <= be16.size()) {
        const uint8_t *h = &be16[pos];
        // The header stores the frame size minus one in 14 bits: the low two of byte 5, all of
        // byte 6 and the high four of byte 7. For 1,792 bytes these are 0, 0x6F and 0xF, which
        // join to 0x6FF = 1791, and one is added.
        size_t frame = ((size_t{h[5]} & 0x3) << 12 | size_t{h[6]} << 4 | h[7] >> 4) + 1;
        // A last frame that was cut short is converted at the length that is left, so nothing is
        // read past the end of the stream.
        frame = std::min(frame, be16.size() - pos);
        std::vector<uint8_t> converted =
            cda_mkdisc::convert_dts(std::vector<uint8_t>(h, h + frame), form);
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

// The units a parser makes of `stream` fed in packets of `packet` bytes, with what it
// hands on at the end.
std::vector<std::vector<uint8_t>> parse(const std::vector<uint8_t> &stream, size_t packet)
{
    std::vector<std::vector<uint8_t>> units;
    AVCodecParserContext *parser = av_parser_init(CODEC_ID_DTS);
    // gtest's ASSERT macros work only in functions that return void, hence an EXPECT followed by a
    // return of its own.
    EXPECT_NE(parser, nullptr);
    if (!parser)
        return units;
    AVCodecContext *ctx = avcodec_alloc_context();
    // One call to the parser, giving the bytes it used and the size of the unit it handed on,
    // which may be 0. The unit is copied at once, so it does not depend on memory the parser owns.
    auto take = [&](const uint8_t *in, int size) {
        uint8_t *out = nullptr;
        int out_size = 0;
        int used =
            av_parser_parse(parser, ctx, &out, &out_size, in, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE);
        if (out_size > 0)
            units.emplace_back(out, out + out_size);
        return std::make_pair(used, out_size);
    };
    for (size_t pos = 0; pos < stream.size(); pos += packet) {
        const uint8_t *in = stream.data() + pos;
        int left = static_cast<int>(std::min(packet, stream.size() - pos));
        // A packet can hold several frames while a call hands on one unit at most, so the rest of
        // the packet is offered again until it is used up.
        while (left > 0) {
            int used = take(in, left).first;
            EXPECT_GE(used, 0);
            EXPECT_LE(used, left);
            in += used;
            left -= used;
        }
    }
    // A null input of size 0 tells the parser that the stream has ended. It is repeated because
    // more than one unit may still be waiting.
    while (take(nullptr, 0).second > 0) {
    }
    av_parser_close(parser);
    av_free(ctx);
    return units;
}

class HostDcaDecoder : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The decoder can be found, and the parser started, only after this registration.
        avcodec_register_all();
        codec_ = avcodec_find_decoder(CODEC_ID_DTS);
        ASSERT_NE(codec_, nullptr);
        be16_ = encoded_be16(scratch_path("tones.dts"));
        // Stops each test here when the script produced nothing, before the tests index into the
        // stream by fixed offsets.
        ASSERT_GT(be16_.size(), 100000u) << "the encoder script made no stream";
    }

    // Decodes each unit through the library, with `room` bytes of output (the library
    // insists on 192,000) straight through the decoder when room is given.
    decoded decode(const std::vector<std::vector<uint8_t>> &units, int room = 0)
    {
        decoded result;
        AVCodecContext *ctx = avcodec_alloc_context();
        EXPECT_EQ(avcodec_open(ctx, codec_), 0);
        const int capacity = room ? room : AVCODEC_MAX_AUDIO_FRAME_SIZE;
        // capacity counts bytes and the vector counts 16-bit samples, hence the half.
        std::vector<int16_t> out(static_cast<size_t>(capacity) / 2);
        for (const auto &unit : units) {
            std::vector<uint8_t> input(unit);
            int in_size = static_cast<int>(input.size());
            int size = capacity;
            int ret = room ? codec_->decode(ctx, out.data(), &size, input.data(), in_size)
                           : avcodec_decode_audio2(ctx, out.data(), &size, input.data(), in_size);
            // A refusal must return exactly -1 and report no output. The same context goes on to
            // the next unit, so one bad unit may not spoil those after it.
            if (ret < 0) {
                EXPECT_EQ(ret, -1);
                EXPECT_EQ(size, 0);
                ++result.refused;
                continue;
            }
            EXPECT_EQ(ret, in_size);
            if (size > capacity)
                result.overran = true;
            // The smaller of the two sizes keeps the copy inside out even when the decoder reports
            // more than it was given, which overran records.
            result.samples.insert(result.samples.end(), out.begin(),
                                  out.begin() + std::min(size, capacity) / 2);
        }
        // Read only now, since the context takes these values from the stream while decoding, and
        // it is freed just below.
        result.channels = ctx->channels;
        result.sample_rate = ctx->sample_rate;
        avcodec_close(ctx);
        av_free(ctx);
        return result;
    }

    decoded parse_and_decode(const std::vector<uint8_t> &stream, size_t packet)
    {
        return decode(parse(stream, packet));
    }

    AVCodec *codec_ = nullptr;
    std::vector<uint8_t> be16_;
};

TEST_F(HostDcaDecoder, DecodesADtsCdStreamToStereoAt44100)
{
    decoded le14 = parse_and_decode(in_form(be16_, dts_form::le14), CD_PACKET);
    EXPECT_EQ(le14.channels, 2);
    EXPECT_EQ(le14.sample_rate, 44100);
    EXPECT_FALSE(le14.overran);
    EXPECT_EQ(le14.refused, 0);
    size_t frames = le14.samples.size() / 2;
    // Two seconds are 88,200 samples per channel. Up to 2,048 more, four frames of 512, are
    // allowed for, since the stream consists of whole frames.
    EXPECT_GE(frames, size_t{SECONDS * 44100});
    EXPECT_LT(frames, size_t{SECONDS * 44100 + 2048});
    // Two tones at an eighth of full scale: an RMS near 4,096 / sqrt(2).
    EXPECT_GT(rms(le14.samples), 2000);
    // 4,096 / sqrt(2) is about 2,896, so the bounds leave about a thousand on either side.
    EXPECT_LT(rms(le14.samples), 4000);
}

TEST_F(HostDcaDecoder, EveryFormDecodesToTheSameSamples)
{
    decoded reference = parse_and_decode(be16_, CD_PACKET);
    ASSERT_GT(reference.samples.size(), 0u);
    for (dts_form form : {dts_form::le16, dts_form::be14, dts_form::le14}) {
        SCOPED_TRACE(cda_mkdisc::dts_form_name(form));
        decoded d = parse_and_decode(in_form(be16_, form), CD_PACKET);
        EXPECT_EQ(d.samples.size(), reference.samples.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both
        // vectors.
        EXPECT_TRUE(d.samples == reference.samples);
    }
}

// Frames of scripts/make-dts.sh: 1,792 bytes in 16-bit words, 2,048 in 14-bit words.
TEST_F(HostDcaDecoder, TheParserHandsOnEveryByteInWholeFramesWhateverThePackets)
{
    std::vector<uint8_t> le14 = in_form(be16_, dts_form::le14);
    decoded reference = parse_and_decode(le14, CD_PACKET);
    // lead_units is the number of units the leading filler comes out as before the first real
    // frame. Short leads come out as one unit, while 40,000 bytes are split into three.
    struct Case {
        const char *name;
        size_t lead;  // bytes before the first frame
        size_t packet;
        size_t lead_units;
    };
    // clang-format off
    constexpr Case cases[] = {
        {"tiny packets", 0, 7, 0},
        {"many frames a packet", 0, 100000, 0},
        {"one frame a packet", 0, 2048, 0},
        {"one byte before", 1, CD_PACKET, 1},
        {"two bytes before, odd packets", 2, 1001, 1},
        {"a sector before", 2352, CD_PACKET, 1},
        {"more than a gap's worth before", 40000, CD_PACKET, 3},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The filler byte 0x11 occurs in no sync word, so the first frame begins exactly after the
        // lead.
        std::vector<uint8_t> stream(c.lead, 0x11);
        stream.insert(stream.end(), le14.begin(), le14.end());
        auto units = parse(stream, c.packet);
        std::vector<uint8_t> joined;
        for (const auto &u : units)
            joined.insert(joined.end(), u.begin(), u.end());
        // Nothing may be lost, added or moved: the units put end to end are the input again,
        // filler included.
        EXPECT_TRUE(joined == stream);
        ASSERT_GT(units.size(), c.lead_units);
        for (size_t i = c.lead_units; i < units.size(); ++i) {
            ASSERT_EQ(units[i].size(), 2048u) << "unit " << i;
            // FF 1F are the first two bytes of the sync word in 14-bit little-endian form, so each
            // unit starts at a frame and not merely at a multiple of its size.
            ASSERT_EQ(units[i][0], 0xFF) << "unit " << i;
            ASSERT_EQ(units[i][1], 0x1F) << "unit " << i;
        }
        decoded d = decode(units);
        // Each unit of filler is refused, and the frames after it still decode to the samples of
        // the stream without a lead.
        EXPECT_EQ(d.refused, static_cast<int>(c.lead_units));
        EXPECT_TRUE(d.samples == reference.samples)
            << d.samples.size() << " samples, not " << reference.samples.size();
    }
}

TEST_F(HostDcaDecoder, TakesExactlyOneFrameThatBeginsWithItsSyncWord)
{
    std::vector<uint8_t> le14 = in_form(be16_, dts_form::le14);
    // Frames start at multiples of 2,048 here. A CD packet of 9,408 bytes is four frames and 1,216
    // bytes, so the second packet starts in the middle of the fifth frame.
    auto bytes = [&](size_t from, size_t n) {
        return std::vector<uint8_t>(le14.begin() + static_cast<long>(from),
                                    le14.begin() + static_cast<long>(from + n));
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> input;
        bool decodes;
    };
    // clang-format off
    const Case cases[] = {
        {"one frame", bytes(2048, 2048), true},
        {"a CD packet from a frame's start", bytes(0, CD_PACKET), false},
        {"a CD packet from mid-frame", bytes(CD_PACKET, CD_PACKET), false},
        {"two frames", bytes(0, 4096), false},
        {"a frame cut short", bytes(0, 2047), false},
        {"a frame from its second byte", bytes(1, 2048), false},
        {"a frame and one byte", bytes(0, 2049), false},
        {"a sync word alone", bytes(0, 16), false},
        {"silence", std::vector<uint8_t>(2048), false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        decoded d = decode({c.input});
        EXPECT_EQ(d.refused, c.decodes ? 0 : 1);
        // One frame holds 512 samples for each of the two channels, and a refused input adds none.
        EXPECT_EQ(d.samples.size(), c.decodes ? 512u * 2 : 0u);
    }
}

TEST_F(HostDcaDecoder, RefusesAFrameWhoseSamplesDoNotFit)
{
    std::vector<uint8_t> frame(be16_.begin(), be16_.begin() + 1792);
    // The frame decodes to 512 * 2 * 2 = 2,048 bytes. With room for one sample less the whole
    // frame is refused, not shortened. The room is given explicitly because the library's own
    // entry point insists on far more.
    EXPECT_EQ(decode({frame}, 512 * 2 * 2 - 2).refused, 1);
    decoded fits = decode({frame}, 512 * 2 * 2);
    EXPECT_EQ(fits.refused, 0);
    EXPECT_EQ(fits.samples.size(), 512u * 2);
}

TEST_F(HostDcaDecoder, ACutFrameAtTheEndIsHandedOnAndRefused)
{
    decoded whole = parse_and_decode(be16_, CD_PACKET);
    // Ten whole frames and 1,000 bytes of the eleventh. The parser hands that rest on only when it
    // is told that the stream has ended.
    std::vector<uint8_t> cut(be16_.begin(), be16_.begin() + 10 * 1792 + 1000);
    auto units = parse(cut, CD_PACKET);
    ASSERT_EQ(units.size(), 11u);
    EXPECT_EQ(units.back().size(), 1000u);
    decoded d = decode(units);
    EXPECT_EQ(d.refused, 1);
    ASSERT_EQ(d.samples.size(), size_t{10 * 512 * 2});
    // The ten frames before the cut decode exactly as they do in the whole stream.
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), whole.samples.begin()));
}

TEST_F(HostDcaDecoder, TheParserServesDtsAlone)
{
    EXPECT_EQ(av_parser_init(CODEC_ID_NONE), nullptr);
    EXPECT_EQ(av_parser_init(0xA0434441), nullptr);
    // SetUp registered the parser, and with the registrations cleared even DTS no longer gets one.
    host_reset_registrations();
    EXPECT_EQ(av_parser_init(CODEC_ID_DTS), nullptr);
}

}  // namespace
