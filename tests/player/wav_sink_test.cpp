// The WAV file a track is decoded into, read back as a reader of WAV files reads it: the
// chunks walked by their sizes and the names' ID3v2.4 frames by theirs, not compared with
// the writer's own layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "wav_sink.h"

namespace {

namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// ID3v2's sizes: seven bits a byte.
uint32_t synchsafe(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint32_t>(b[at] << 21 | b[at + 1] << 14 | b[at + 2] << 7 | b[at + 3]);
}

uint16_t le16(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

struct wav_read {
    std::string error;  // empty where the file is a WAV file as far as it goes
    uint32_t riff_size = 0;
    uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    uint32_t sample_rate = 0, byte_rate = 0;
    std::map<std::string, std::string> info;  // "TIT2" -> "Title"
    bool has_tag = false;
    uint32_t data_size = 0;
    std::vector<uint8_t> data;  // what follows the data chunk's header
};

wav_read read_wav(const std::vector<uint8_t> &b)
{
    wav_read w;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(&b[8], "WAVE", 4) != 0) {
        w.error = "no RIFF WAVE header";
        return w;
    }
    w.riff_size = le32(b, 4);
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(reinterpret_cast<const char *>(&b[at]), 4);
        uint32_t size = le32(b, at + 4);
        size_t body = at + 8;
        if (id == "data") {
            w.data_size = size;
            w.data.assign(b.begin() + static_cast<std::ptrdiff_t>(body), b.end());
            return w;
        }
        if (body + size > b.size()) {
            w.error = id + " chunk runs past the end";
            return w;
        }
        if (id == "fmt " && size >= 16) {
            w.format = le16(b, body);
            w.channels = le16(b, body + 2);
            w.sample_rate = le32(b, body + 4);
            w.byte_rate = le32(b, body + 8);
            w.block_align = le16(b, body + 12);
            w.bits = le16(b, body + 14);
        } else if (id == "id3 " && size >= 10 && std::memcmp(&b[body], "ID3\x04", 4) == 0) {
            w.has_tag = true;
            size_t end = body + 10 + synchsafe(b, body + 6);
            if (end > body + size) {
                w.error = "the ID3 tag runs past its chunk";
                return w;
            }
            for (size_t frame = body + 10; frame + 10 <= end;) {
                std::string tag(reinterpret_cast<const char *>(&b[frame]), 4);
                uint32_t length = synchsafe(b, frame + 4);
                if (length == 0 || frame + 10 + length > end) {
                    w.error = tag + " runs past its tag";
                    return w;
                }
                if (b[frame + 10] != 3)
                    w.error = tag + " is not UTF-8";
                w.info[tag] =
                    std::string(reinterpret_cast<const char *>(&b[frame + 11]), length - 1);
                frame += 10 + length;
            }
        }
        at = body + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

std::vector<uint8_t> file_bytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, removed at its end.
class WavSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("cda-player-wav-" + std::to_string(cda_play::process_id()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

const cda_play::audio_format CD{2, 44100};

std::vector<int16_t> samples(size_t count)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(static_cast<int>(i) * 7 - 300);
    return s;
}

std::vector<uint8_t> bytes_of(const std::vector<int16_t> &s)
{
    const auto *at = reinterpret_cast<const uint8_t *>(s.data());
    return std::vector<uint8_t>(at, at + s.size() * 2);
}

// Tags with a title alone.
cda_play::track_tags titled(const std::string &title)
{
    cda_play::track_tags tags;
    tags.title = title;
    return tags;
}

cda_play::track_tags every_name()
{
    cda_play::track_tags tags;
    tags.title = "Song";
    tags.performer = "Band";
    tags.album = "Album!";
    tags.track = "2";
    tags.isrc = "FRZ032500001";
    tags.genre = "Jazz";
    tags.date = "1999";
    return tags;
}

}  // namespace

// A file that can be rewritten gets the sizes decoded, whatever was announced, and the
// names where any are known; it shows under its name only once it is published.
TEST_F(WavSink, TheHeaderOfAFileHoldsTheSizesDecoded)
{
    struct row {
        const char *what;
        cda_play::track_tags tags;
        std::optional<uint64_t> known;
        size_t sample_count;
        std::map<std::string, std::string> info;
    } rows[] = {
        {"no names", {}, std::nullopt, 1000, {}},
        {"nothing decoded", {}, std::nullopt, 0, {}},
        {"a size announced that was not reached", {}, uint64_t{40000}, 1000, {}},
        {"every name, odd and even lengths",
         every_name(),
         std::nullopt,
         1000,
         {{"TIT2", "Song"},
          {"TPE1", "Band"},
          {"TALB", "Album!"},
          {"TRCK", "2"},
          {"TSRC", "FRZ032500001"},
          {"TCON", "Jazz"},
          {"TDRC", "1999"}}},
        {"a title alone, in UTF-8",
         titled("Caf\xc3\xa9"),
         std::nullopt,
         4,
         {{"TIT2", "Caf\xc3\xa9"}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fs::path path = dir_ / "track.wav";
        auto audio = samples(r.sample_count);
        std::string error;
        {
            cda_play::wav_sink wav(path.string(), r.tags, r.known);
            ASSERT_TRUE(wav.open(&error)) << error;
            EXPECT_FALSE(wav.takes_packets());
            // Two writes, so that the header is not made from the last one alone.
            size_t first = audio.size() / 2;
            ASSERT_TRUE(wav.write_samples(audio.data(), first * 2, CD, &error)) << error;
            ASSERT_TRUE(
                wav.write_samples(audio.data() + first, (audio.size() - first) * 2, CD, &error))
                << error;
            ASSERT_TRUE(wav.finish(audio.size() * 2, CD, &error)) << error;
            ASSERT_TRUE(wav.close(&error)) << error;
            EXPECT_FALSE(fs::exists(path));
            ASSERT_TRUE(wav.publish(&error)) << error;
        }
        auto bytes = file_bytes(path);
        wav_read w = read_wav(bytes);
        ASSERT_EQ(w.error, "");
        EXPECT_EQ(w.riff_size, bytes.size() - 8);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.sample_rate, 44100u);
        EXPECT_EQ(w.byte_rate, 44100u * 4);
        EXPECT_EQ(w.block_align, 4);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.has_tag, !r.info.empty());
        EXPECT_EQ(w.info, r.info);
        EXPECT_EQ(w.data_size, audio.size() * 2);
        EXPECT_EQ(w.data, bytes_of(audio));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
        fs::remove(path);
    }
}

// A file never published is removed with its temporary name: nothing is left of a play
// that failed or was stopped.
TEST_F(WavSink, AFileNotPublishedLeavesNothing)
{
    std::string error;
    {
        cda_play::wav_sink wav((dir_ / "track.wav").string(), titled("Song"), std::nullopt);
        ASSERT_TRUE(wav.open(&error)) << error;
        auto audio = samples(64);
        ASSERT_TRUE(wav.write_samples(audio.data(), audio.size() * 2, CD, &error)) << error;
    }
    EXPECT_TRUE(fs::is_empty(dir_));
}

// More than the 4 GiB a WAV file's sizes hold is refused before a byte of it is written;
// the names' chunk takes its room from the audio's.
TEST_F(WavSink, AudioPastTheLargestWavFileIsRefused)
{
    const uint64_t most = 0xFFFFFFFFull - 36;
    struct row {
        const char *what;
        cda_play::track_tags tags;
        uint64_t bytes;
    } rows[] = {
        {"no names", {}, most + 1},
        // The chunk's 8 bytes, the tag's header of 10, TIT2's 10 and its 5, and a pad byte.
        {"a title", titled("Song"), most - 8 - 10 - 10 - 5 - 1 + 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = (dir_ / "big.wav").string(), error;
        cda_play::wav_sink wav(path, r.tags, std::nullopt);
        ASSERT_TRUE(wav.open(&error)) << error;
        int16_t one = 0;
        EXPECT_FALSE(wav.write_samples(&one, static_cast<size_t>(r.bytes), CD, &error));
        EXPECT_EQ(error, "'" + path + "' would outgrow the 4 GiB a WAV file can hold");
    }
}

// Through a pipe the header goes out before the samples, so its sizes are announced: the
// bytes known beforehand where they are (and then checked against what was decoded), else
// the most a WAV file holds, which a reader of a stream takes as "to the end".
TEST_F(WavSink, APipeGetsTheSizesAnnounced)
{
    struct row {
        const char *what;
        std::optional<uint64_t> known;
        cda_play::track_tags tags;
        size_t sample_count;
        uint32_t announced;
        bool ok;
    } rows[] = {
        {"known and decoded", uint64_t{400}, {}, 200, 400, true},
        {"known with a title", uint64_t{400}, titled("Song"), 200, 400, true},
        {"unknown", std::nullopt, {}, 200, 0xFFFFFFFFu - 36, true},
        {"unknown with a title", std::nullopt, titled("Song"), 200, 0xFFFFFFFFu - 36 - 34, true},
        {"fewer decoded than known", uint64_t{400}, {}, 100, 400, false},
        {"more decoded than known", uint64_t{400}, {}, 300, 400, false},
        {"nothing decoded of what was known", uint64_t{400}, {}, 0, 400, false},
        {"nothing decoded, unknown", std::nullopt, {}, 0, 0xFFFFFFFFu - 36, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::string path = "/dev/fd/" + std::to_string(ends[1]), error, finish_error;
        auto audio = samples(r.sample_count);
        bool finished = false;
        {
            cda_play::wav_sink wav(path, r.tags, r.known);
            ASSERT_TRUE(wav.open(&error)) << error;
            if (!audio.empty()) {
                ASSERT_TRUE(wav.write_samples(audio.data(), audio.size() * 2, CD, &error)) << error;
            }
            finished = wav.finish(audio.size() * 2, CD, &finish_error);
            EXPECT_TRUE(wav.close(&error)) << error;
            EXPECT_TRUE(wav.publish(&error)) << error;
        }
        EXPECT_EQ(finished, r.ok) << finish_error;
        if (!r.ok) {
            EXPECT_EQ(finish_error, "the WAV header on '" + path +
                                        "' announced 400 bytes of audio, the decoder gave " +
                                        std::to_string(audio.size() * 2));
        }
        close(ends[1]);  // the sink writes through the descriptor and leaves it open
        std::vector<uint8_t> bytes;
        uint8_t buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        close(ends[0]);

        wav_read w = read_wav(bytes);
        ASSERT_EQ(w.error, "");
        EXPECT_EQ(w.data_size, r.announced);
        // The RIFF size counts the announced audio, not what the pipe got.
        EXPECT_EQ(uint64_t{w.riff_size}, bytes.size() - w.data.size() - 8 + r.announced);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.info.count("TIT2"), r.tags.title.empty() ? 0u : 1u);
        EXPECT_EQ(w.data, bytes_of(audio));
    }
}
