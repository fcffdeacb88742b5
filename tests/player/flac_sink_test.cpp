// The FLAC sink through libFLAC as it is loaded at the first FLAC file: its functions
// encode a file a reader recognises, and its reasons are read from libFLAC's own tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "flac_sink.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

class FlacSink : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("cda-player-flac-" + std::to_string(cda_play::process_id()));
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(FlacSink, EncodesAFileWithItsTags)
{
    std::string path = (dir_ / "t.flac").string(), error;
    cda_play::track_tags tags;
    tags.title = "Song";
    std::unique_ptr<cda_play::sink> flac;
    ASSERT_TRUE(cda_play::open_flac_sink(path, tags, std::nullopt, &flac, &error)) << error;
    const cda_play::audio_format format{2, 44100};
    std::vector<int16_t> samples(2 * 5000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 37);
    ASSERT_TRUE(
        flac->write_samples(samples.data(), samples.size() * sizeof(int16_t), format, &error))
        << error;
    ASSERT_TRUE(flac->finish(samples.size() * sizeof(int16_t), format, &error)) << error;
    ASSERT_TRUE(flac->close(&error)) << error;
    ASSERT_TRUE(flac->publish(&error)) << error;

    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.substr(0, 4), "fLaC");
    EXPECT_NE(bytes.find("TITLE=Song"), std::string::npos);
}

// A stream libFLAC refuses to start: the reason is its own name for the refusal.
TEST_F(FlacSink, SaysWhyLibFlacRefusesAStream)
{
    std::string path = (dir_ / "t.flac").string(), error;
    std::unique_ptr<cda_play::sink> flac;
    ASSERT_TRUE(cda_play::open_flac_sink(path, {}, std::nullopt, &flac, &error)) << error;
    int16_t samples[2] = {};
    EXPECT_FALSE(flac->write_samples(samples, sizeof samples, {2, 0}, &error));
    EXPECT_EQ(error, "libFLAC cannot start '" + path +
                         "': FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE");
}

}  // namespace
