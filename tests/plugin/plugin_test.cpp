// Loads the built module as the host does and checks what plugin_open leaves behind; and
// that the module shows the host nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "host_test_hooks.h"
#include "plugin_entry.h"

namespace {

// Asks the dynamic linker which loaded object holds the address, which tells the module's own
// functions and data from those of the host library or the test program.
bool lies_in_module(const void *p)
{
    Dl_info info{};
    return dladdr(p, &info) && std::string(info.dli_fname).find("cda.plg") != std::string::npos;
}

TEST(PluginOpen, RegistersTheCodecAndTheFormatAndHandsOutAHarmlessCallback)
{
    // The lists start empty and the library's own codecs go in first, so that the DTS check below
    // sees whether the module's decoder displaces one already there.
    host_reset_registrations();
    avcodec_register_all();
    void *module = dlopen(CDA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto plugin_open = reinterpret_cast<plugin_open_function>(dlsym(module, PLUGIN_OPEN_NAME));
    ASSERT_NE(plugin_open, nullptr);

    plugin_callback slot = nullptr;
    EXPECT_EQ(plugin_open(&slot), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(lies_in_module(reinterpret_cast<void *>(slot)));
    // Called as a host might call it, with arguments of its own.
    auto as_the_host_calls_it =
        reinterpret_cast<int (*)(void *, int, const char *)>(reinterpret_cast<void (*)()>(slot));
    EXPECT_EQ(as_the_host_calls_it(nullptr, 0, nullptr), 0);
    EXPECT_EQ(as_the_host_calls_it(&slot, -1, "anything"), 0);

    // The value does not fit a positive int, so it goes through int and becomes negative before it
    // is made a CodecID.
    AVCodec *by_id = avcodec_find_decoder(static_cast<CodecID>(static_cast<int>(0xA0434441u)));
    ASSERT_NE(by_id, nullptr);
    EXPECT_TRUE(lies_in_module(by_id));
    EXPECT_EQ(avcodec_find_decoder_by_name("cda_audio"), by_id);
    // The library's own DTS decoder still serves DTS.
    AVCodec *dts = avcodec_find_decoder(CODEC_ID_DTS);
    ASSERT_NE(dts, nullptr);
    EXPECT_STREQ(dts->name, "dca");

    AVInputFormat *format = av_find_input_format("CDA");
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(lies_in_module(format));
    EXPECT_STREQ(format->long_name, "CDA format");
    // A null next means that nothing was linked in after the module's format; the decoder is held
    // to the same.
    EXPECT_EQ(format->next, nullptr);
    EXPECT_EQ(by_id->next, nullptr);
    // The registered objects lie in the module, so the lists must let go of them before dlclose
    // can unmap it.
    host_reset_registrations();
    dlclose(module);
}

TEST(PluginModule, ExportsPluginOpenAlone)
{
    FILE *nm = popen((std::string("nm -D --defined-only '") + CDA_PLUGIN_PATH + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream words(line);
        std::string word, last;
        while (words >> word)
            last = word;
        // The symbol's name is the last word of a line of nm, whatever columns come before it.
        names.insert(last);
    }
    // The exit status is checked as well, so that a failed nm is reported as such.
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, std::set<std::string>{"plugin_open"});
}

}  // namespace
