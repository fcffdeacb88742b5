// cda-play over the fixture's disc image (make_images.sh): track 1 a PCM tone of 6 s,
// tracks 2 to 6 generated sectors of 1000, 300, 301, 302 and 303 sectors, track 7 a
// DTS-CD track (a 440 Hz left, 660 Hz right tone in 14-bit little-endian words).
#include <algorithm>
#include <cmath>
#include <set>

#include "e2e_support.h"

namespace {

using namespace e2e;

constexpr int PCM_TRACK = 1;
constexpr int LONG_TRACK = 2;
constexpr int DTS_TRACK = 7;

std::string track_path(int n)
{
    char path[32];
    std::snprintf(path, sizeof path, "D:\\Track%02d.cda", n);
    return path;
}

std::vector<std::string> with_disc(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--drive", "D=" + image_path("disc.cue")});
    return args;
}

bool leaves_no_temporary(const std::string &dir)
{
    for (const auto &name : files_in(dir))
        if (name.find(".part-") != std::string::npos)
            return false;
    return true;
}

TEST(Play, RawRipHoldsTheTrackUpToTheEndGuard)
{
    std::string dir = work_dir();
    auto layout = disc_layout();
    ASSERT_EQ(layout.size(), 7u);
    for (int n = PCM_TRACK; n < DTS_TRACK; ++n) {
        const track &t = layout[static_cast<size_t>(n - 1)];
        SCOPED_TRACE("track " + std::to_string(n) + " of " + std::to_string(t.sectors) + " sectors");
        std::string raw = dir + "/track.raw";
        auto r = run_play(dir, with_disc({"--raw", raw, track_path(n)}));
        ASSERT_EQ(r.status, 0) << r.err;
        auto got = read_all(raw);
        uint32_t sectors = delivered_sectors(t.sectors);
        EXPECT_EQ(got.size(), size_t{sectors} * SECTOR);
        EXPECT_TRUE(got == image_sectors(t.start, sectors));
        EXPECT_NE(r.err.find("played " + track_path(n) + ": " + std::to_string(sectors / 4) + " packets, " +
                             std::to_string(sectors * SECTOR) + " bytes"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(leaves_no_temporary(dir));
}

TEST(Play, PcmTrackDecodesToItsOwnSamples)
{
    std::string dir = work_dir();
    const track t = disc_layout()[PCM_TRACK - 1];
    std::string wav = dir + "/track01.wav", raw = dir + "/track01.raw";
    auto r = run_play(dir, with_disc({"--out", wav, "--raw", raw, track_path(PCM_TRACK)}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());

    wav_file w = read_wav(wav);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sample_rate, 44100u);
    EXPECT_EQ(w.bits, 16);
    auto expected = image_sectors(t.start, delivered_sectors(t.sectors));
    EXPECT_TRUE(w.data == expected);
    EXPECT_TRUE(read_all(raw) == expected);
    EXPECT_TRUE(leaves_no_temporary(dir));
}

TEST(Play, InfoReportsWhatTheModuleFound)
{
    std::string dir = work_dir();
    auto layout = disc_layout();
    auto duration = [&](int n) { return std::to_string(layout[static_cast<size_t>(n - 1)].sectors / 75 * 1000000LL); };
    struct info_case {
        const char *name;
        int track;
        const char *codec;
        bool from_environment;
    };
    const info_case cases[] = {
        {"PCM track", PCM_TRACK, "cda_audio", false},
        {"generated track", LONG_TRACK, "cda_audio", false},
        {"shortest track", 3, "cda_audio", false},
        {"DTS-CD track", DTS_TRACK, "dca", false},
        {"drive from the environment", DTS_TRACK, "dca", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.from_environment
                     ? run_play(dir, {"--info", track_path(c.track)}, "CDA_DRIVE_D=" + quote(image_path("disc.cue")))
                     : run_play(dir, with_disc({"--info", track_path(c.track)}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("format: CDA\ncodec: ") + c.codec +
                             "\nchannels: 2\nsample_rate: 44100\nduration_us: " + duration(c.track) + "\n");
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    EXPECT_TRUE(files_in(dir).empty());
}

// Sign changes of one channel of interleaved stereo samples, per second.
double crossings_per_second(const std::vector<uint8_t> &data, int channel, uint32_t rate)
{
    size_t frames = data.size() / 4, crossings = 0;
    auto sample = [&](size_t i) {
        size_t at = i * 4 + static_cast<size_t>(channel) * 2;
        return static_cast<int16_t>(data[at] | data[at + 1] << 8);
    };
    for (size_t i = 1; i < frames; ++i)
        crossings += (sample(i - 1) < 0) != (sample(i) < 0);
    return frames ? static_cast<double>(crossings) * rate / static_cast<double>(frames) : 0;
}

TEST(Play, DtsTrackDecodesToTheTone)
{
    std::string dir = work_dir();
    const track t = disc_layout()[DTS_TRACK - 1];
    std::string wav = dir + "/track07.wav";
    auto r = run_play(dir, with_disc({"--out", wav, track_path(DTS_TRACK)}));
    ASSERT_EQ(r.status, 0) << r.err;

    wav_file w = read_wav(wav);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sample_rate, 44100u);
    // The stream's frames, from its first header: after the sync word come the frame
    // type (1 bit), deficit count (5), CRC flag (1), blocks of 32 samples less one (7),
    // bytes less one (14). On the disc each frame starts a 14-bit word of its own.
    auto head = read_all(image_path("tone.dts"), 0, 8);
    ASSERT_EQ(head.size(), 8u);
    uint32_t bits = uint32_t{head[4]} << 24 | uint32_t{head[5]} << 16 | uint32_t{head[6]} << 8 | head[7];
    uint32_t frame_samples = ((bits >> 18 & 0x7F) + 1) * 32, frame_bytes = (bits >> 4 & 0x3FFF) + 1;
    uint32_t disc_frame_bytes = (frame_bytes * 8 + 13) / 14 * 2;
    double expected_seconds = static_cast<double>(delivered_sectors(t.sectors) * SECTOR / disc_frame_bytes) *
                              frame_samples / 44100;
    double seconds = static_cast<double>(w.data.size()) / (4.0 * w.sample_rate);
    EXPECT_NEAR(seconds, expected_seconds, 0.1);

    double energy = 0;
    for (size_t i = 0; i + 1 < w.data.size(); i += 2) {
        double s = static_cast<int16_t>(w.data[i] | w.data[i + 1] << 8);
        energy += s * s;
    }
    double rms = std::sqrt(energy / static_cast<double>(w.data.size() / 2));
    EXPECT_GT(rms, 1000);
    // A tone crosses zero twice a period.
    EXPECT_NEAR(crossings_per_second(w.data, 0, w.sample_rate), 880, 40);
    EXPECT_NEAR(crossings_per_second(w.data, 1, w.sample_rate), 1320, 60);
}

TEST(Play, SeekStartsAtTheWholeSecond)
{
    std::string dir = work_dir();
    const track t = disc_layout()[LONG_TRACK - 1];
    struct seek_case {
        const char *seconds;
        uint32_t first_sector;
    };
    const seek_case cases[] = {{"0", 0}, {"2", 150}, {"2.9", 150}, {"9", 675}, {"13", 975}, {"60", 4500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("--seek ") + c.seconds);
        std::string raw = dir + "/seek.raw";
        auto r = run_play(dir, with_disc({"--seek", c.seconds, "--raw", raw, track_path(LONG_TRACK)}));
        ASSERT_EQ(r.status, 0) << r.err;
        uint32_t sectors = delivered_sectors(t.sectors, c.first_sector);
        auto got = read_all(raw);
        EXPECT_EQ(got.size(), size_t{sectors} * SECTOR);
        EXPECT_TRUE(got == image_sectors(t.start + c.first_sector, sectors));
    }
}

TEST(Play, FailuresSayWhatAndLeaveNoFile)
{
    std::string dir = work_dir();
    std::string out = dir + "/out.wav";
    struct failure_case {
        const char *name;
        std::vector<std::string> args;
        std::string env;
        int status;
        std::vector<std::string> says;
    };
    const std::string disc = "D=" + image_path("disc.cue");
    const failure_case cases[] = {
        {"unmounted drive letter", {"--drive", disc, "--out", out, "Q:\\Track01.cda"}, "", 1,
         {"no drive Q: (mount one with --drive Q=IMAGE)"}},
        {"missing source", {"--drive", "D=/nonexistent/disc.cue", "--out", out, track_path(1)}, "", 1,
         {"cannot open", "/nonexistent/disc.cue"}},
        {"missing source in the environment", {"--out", out, track_path(1)}, "CDA_DRIVE_D=/nonexistent/disc.cue", 1,
         {"cannot open", "/nonexistent/disc.cue", "(CDA_DRIVE_D)"}},
        {"track the disc lacks", {"--drive", disc, "--out", out, "D:\\Track09.cda"}, "", 1,
         {"the disc in D: has no audio track file 'D:\\Track09.cda'"}},
        {"file no format claims", {"--out", out, image_path("notes.txt")}, "", 1,
         {"no input format claims '" + image_path("notes.txt") + "'"}},
        {"missing ordinary file", {"--out", out, "/nonexistent/file.cda"}, "", 1,
         {"cannot open '/nonexistent/file.cda': No such file or directory"}},
        {"unwritable output", {"--drive", disc, "--out", "/nonexistent/dir/x.wav", track_path(1)}, "", 1,
         {"cannot write '/nonexistent/dir/x.wav': No such file or directory"}},
        {"missing module", {"--plugin", "/nonexistent/cda.plg", "--drive", disc, "--out", out, track_path(1)}, "", 1,
         {"cannot load the module '/nonexistent/cda.plg'"}},
        {"library that is no module", {"--plugin", CDA_NOT_A_MODULE, "--drive", disc, "--out", out, track_path(1)}, "",
         1, {"exports no plugin_open"}},
        {"no track file", {"--out", out}, "", 2, {"no track file given"}},
        {"two track files", {track_path(1), track_path(2)}, "", 2, {"give one track file"}},
        {"unknown option", {"--loud", track_path(1)}, "", 2, {"unknown option '--loud'"}},
        {"drive without a source", {"--drive", "D", track_path(1)}, "", 2, {"--drive takes L=SOURCE"}},
        {"drive that is no letter", {"--drive", "1=disc.cue", track_path(1)}, "", 2, {"--drive takes L=SOURCE"}},
        {"negative seek", {"--seek", "-1", "--out", out, track_path(1)}, "", 2, {"--seek takes"}},
        {"seek that is no number", {"--seek", "1s", "--out", out, track_path(1)}, "", 2, {"--seek takes"}},
        {"option without its value", {track_path(1), "--out"}, "", 2, {"option --out needs a value"}},
        {"info with an output", {"--info", "--out", out, track_path(1)}, "", 2, {"--info reads no audio"}},
        {"both outputs one file", {"--out", out, "--raw", out, track_path(1)}, "", 2, {"name the same file"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_play(dir, c.args, c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("cda-play: ", 0), 0u) << r.err;
        for (const auto &text : c.says)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        // One line; a usage error adds where to find help.
        size_t lines = static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
        EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << r.err;
        EXPECT_TRUE(files_in(dir).empty());
    }
}

TEST(Play, HelpExplainsTheCommand)
{
    std::string dir = work_dir();
    auto r = run_play(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *text : {"Usage: cda-play", "--drive L=SOURCE", "CDA_DRIVE_D", "--info", "--out", "--raw",
                             "--seek", "--plugin", "Examples:", "Exit status"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    EXPECT_TRUE(r.err.empty());
}

TEST(Module, ExportsPluginOpenAlone)
{
    FILE *nm = popen((std::string("nm -D --defined-only ") + quote(CDA_PLUGIN)).c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream words(line);
        std::string word, last;
        while (words >> word)
            last = word;
        names.insert(last);
    }
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, std::set<std::string>{"plugin_open"});
}

}  // namespace
