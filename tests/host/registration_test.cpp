// Registration of formats and codecs, and looking them up.
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

// Exercises the library's two lists, input formats and codecs, by registering descriptors and
// looking them up again. The library links the caller's own structs through their next field, so
// the locals registered here must stay alive while the lists are in use, and the fixture empties
// the lists around each test. The order of formats is read by walking the list, that of codecs by
// which one a lookup finds first.
std::vector<std::string> format_names()
{
    std::vector<std::string> names;
    for (AVInputFormat *f = av_iformat_first(); f; f = f->next)
        names.push_back(f->name);
    return names;
}

// Not called by these tests; it gives a codec the decode pointer that sets a decoder apart from an
// encoder.
int decode_nothing(AVCodecContext *, void *, int *size, uint8_t *, int)
{
    *size = 0;
    return 0;
}

int encode_nothing(AVCodecContext *, uint8_t *, int, void *)
{
    return 0;
}

using HostRegistration = HostTest;

TEST_F(HostRegistration, FormatsKeepRegistrationOrderAndAreFoundByName)
{
    AVInputFormat a{}, b{}, c{};
    a.name = "a";
    b.name = "b";
    c.name = "c";
    c.next = &a;  // whatever a descriptor held before, registration terminates the list
    av_register_input_format(&a);
    av_register_input_format(&b);
    av_register_input_format(&c);
    EXPECT_EQ(format_names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(av_find_input_format("b"), &b);
    EXPECT_EQ(av_find_input_format("d"), nullptr);
}

TEST_F(HostRegistration, RegisteringAFormatAgainDropsThoseRegisteredAfterIt)
{
    AVInputFormat a{}, b{}, c{};
    a.name = "a";
    b.name = "b";
    c.name = "c";
    av_register_input_format(&a);
    av_register_input_format(&b);
    av_register_input_format(&c);
    // b is already linked in the middle. Putting it last ends the list there, so a, b, c becomes
    // a, b.
    av_register_input_format(&b);
    EXPECT_EQ(format_names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(av_find_input_format("c"), nullptr);

    // Again the last one: nothing is lost.
    av_register_input_format(&b);
    EXPECT_EQ(format_names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(HostRegistration, DecodersAreFoundByIdAndNameFirstRegisteredFirst)
{
    AVCodec encoder{}, first{}, second{};
    encoder.name = "enc";
    // The same id for all three, so the lookup has to pass over the encoder and then go by order.
    encoder.id = static_cast<CodecID>(0x4000);
    encoder.encode = encode_nothing;
    first.name = "first";
    first.id = static_cast<CodecID>(0x4000);
    first.decode = decode_nothing;
    second.name = "second";
    second.id = static_cast<CodecID>(0x4000);
    second.decode = decode_nothing;
    register_avcodec(&encoder);
    register_avcodec(&first);
    register_avcodec(&second);

    EXPECT_EQ(avcodec_find_decoder(static_cast<CodecID>(0x4000)),
              &first);  // the encoder is no decoder
    EXPECT_EQ(avcodec_find_decoder(static_cast<CodecID>(0x4001)), nullptr);
    EXPECT_EQ(avcodec_find_decoder_by_name("second"), &second);
    EXPECT_EQ(avcodec_find_decoder_by_name("enc"), nullptr);

    // The encoder is at the head of the list, so registering it again cuts off both decoders
    // behind it.
    register_avcodec(&encoder);  // the same drop as for formats
    EXPECT_EQ(avcodec_find_decoder_by_name("first"), nullptr);
    EXPECT_EQ(encoder.next, nullptr);
}

TEST_F(HostRegistration, TheLibrarysOwnDtsDecoderComesFirstAndRegistersOnce)
{
    avcodec_register_all();
    AVCodec *dca = avcodec_find_decoder(CODEC_ID_DTS);
    ASSERT_NE(dca, nullptr);
    EXPECT_STREQ(dca->name, "dca");
    EXPECT_EQ(dca->type, CODEC_TYPE_AUDIO);
    EXPECT_EQ(avcodec_find_decoder_by_name("dca"), dca);

    AVCodec plugin{};
    plugin.name = "plugin_dts";
    plugin.id = CODEC_ID_DTS;
    plugin.decode = decode_nothing;
    // Shares its id with "dca" but is registered later, so only a lookup by name reaches it.
    register_avcodec(&plugin);
    avcodec_register_all();  // a second call must not re-register "dca" and cut the plug-in off
    EXPECT_EQ(avcodec_find_decoder(CODEC_ID_DTS), dca);
    EXPECT_EQ(avcodec_find_decoder_by_name("plugin_dts"), &plugin);
}

TEST_F(HostRegistration, ResetForgetsFormatsAndCodecs)
{
    AVInputFormat format{};
    format.name = "f";
    av_register_input_format(&format);
    avcodec_register_all();
    host_reset_registrations();
    EXPECT_EQ(av_iformat_first(), nullptr);
    EXPECT_EQ(avcodec_find_decoder(CODEC_ID_DTS), nullptr);
    // Registering once must not outlast a reset: if this call still counted as a repeat, the
    // decoder would stay missing.
    avcodec_register_all();
    EXPECT_NE(avcodec_find_decoder(CODEC_ID_DTS), nullptr);
}

}  // namespace
