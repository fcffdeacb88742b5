// Which sinks a play gets: chosen once from what the command line asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "sinks.h"

namespace {

using cda_play::sink_kind;

std::string names_of(const std::vector<sink_kind> &kinds)
{
    std::string names;
    for (sink_kind kind : kinds) {
        names += names.empty() ? "" : " ";
        names += kind == sink_kind::wav_file       ? "wav"
                 : kind == sink_kind::raw_file     ? "raw"
                 : kind == sink_kind::sound_device ? "sound"
                                                   : "discard";
    }
    return names;
}

}  // namespace

// A file asked for is written and the sound device is not played; only the raw file takes
// the module's packets, so where it is the only sink nothing is decoded.
TEST(Sinks, TheRequestChoosesTheSinks)
{
    struct row {
        const char *what;
        const char *wav, *raw, *device;
        const char *kinds;
        bool samples;
    } rows[] = {
        {"nothing asked", "", "", "", "discard", true},
        {"a WAV file", "t.wav", "", "", "wav", true},
        {"a raw file", "", "t.raw", "", "raw", false},
        {"both files, WAV first", "t.wav", "t.raw", "", "wav raw", true},
        {"the sound device", "", "", "default", "sound", true},
        {"a WAV file, not the device", "t.wav", "", "default", "wav", true},
        {"a raw file, not the device", "", "t.raw", "default", "raw", false},
        {"both files, not the device", "-", "t.raw", "hw:0", "wav raw", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        cda_play::output_request request;
        request.wav_path = r.wav;
        request.raw_path = r.raw;
        request.sound_device = r.device;
        auto kinds = cda_play::sink_kinds(request);
        EXPECT_EQ(names_of(kinds), r.kinds);
        EXPECT_EQ(cda_play::takes_samples(kinds), r.samples);
    }
    EXPECT_FALSE(cda_play::takes_samples({}));
}

// Where one sink cannot be opened, none is left open and the reason names the file.
TEST(Sinks, OpenGivesAllOrNone)
{
    namespace fs = std::filesystem;
    fs::path dir =
        fs::temp_directory_path() / ("cda-player-sinks-" + std::to_string(cda_play::process_id()));
    fs::remove_all(dir);
    ASSERT_TRUE(fs::create_directory(dir));

    std::vector<std::unique_ptr<cda_play::sink>> sinks;
    std::string error;
    cda_play::output_request nothing;
    ASSERT_TRUE(cda_play::open_sinks(nothing, &sinks, &error)) << error;
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_FALSE(sinks[0]->takes_packets());

    cda_play::output_request broken;
    broken.wav_path = (dir / "t.wav").string();
    broken.raw_path = (dir / "missing" / "t.raw").string();
    EXPECT_FALSE(cda_play::open_sinks(broken, &sinks, &error));
    EXPECT_TRUE(sinks.empty());
    EXPECT_NE(error.find("cannot write '" + broken.raw_path + "'"), std::string::npos) << error;
    // The WAV file opened before it is not left open: its temporary file is gone at once,
    // not only once the caller drops what open_sinks() gave it.
    EXPECT_TRUE(fs::is_empty(dir));
    sinks.clear();
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}
