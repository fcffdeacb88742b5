// cda-play maps libsndfile (with the codecs it brings) only for a disc read from sound
// files, libasound only for a play to the sound device, and libFLAC (with libogg) only for
// a FLAC file written; where one is there but cannot serve, the run that needs it says so
// and the others go on.
#include <optional>

#include "e2e_support.h"

namespace {

using namespace e2e;

// A sheet of one WAVE file of the layout fixture.
std::string wave_sheet(const std::string &dir)
{
    std::string sheet = dir + "/wave.cue";
    EXPECT_TRUE(write_file(sheet, "FILE \"" CDA_E2E_LAYOUTS "/a.wav\" WAVE\nTRACK 01 AUDIO\n"
                                  "INDEX 01 00:00:00\n"));
    return sheet;
}

// Whether the loader's log of a run shows `library` loaded.
bool loaded(const play_result &r, const std::string &library)
{
    return r.err.find("file=" + library + " [") != std::string::npos;
}

struct run_case {
    const char *name;
    std::vector<std::string> args;  // "WAVE" stands for the WAVE sheet
    std::optional<bool> sndfile;  // libsndfile loaded, where that is asked
    bool asound;  // libasound loaded
    std::optional<bool> flac;  // libFLAC loaded, and where not, libogg neither
};

std::vector<std::string> with_sheet(std::vector<std::string> args, const std::string &sheet)
{
    for (auto &a : args)
        if (a == "WAVE")
            a = "D=" + sheet;
    return args;
}

TEST(Libraries, EachIsLoadedOnlyByTheRunThatUsesIt)
{
    std::string dir = work_dir();
    std::string sheet = wave_sheet(dir);
    std::string disc = "D=" + image_path("disc.cue");
    const std::vector<run_case> cases = {
        {"--list of a raw image", {"--drive", disc, "--list", "D:"}, false, false, false},
        {"--raw rip of a raw image",
         {"--drive", disc, "--raw", dir + "/t.raw", track_path(1)},
         false,
         false,
         false},
        {"--out FILE.wav of a raw image",
         {"--drive", disc, "--out", dir + "/t.wav", track_path(1)},
         false,
         false,
         false},
        {"--out FILE.flac of a raw image",
         {"--drive", disc, "--out", dir + "/t.flac", track_path(1)},
         false,
         false,
         true},
        {"--rip-all --flac of a raw image",
         {"--drive", disc, "--rip-all", dir + "/rips", "--flac", "D:"},
         false,
         false,
         true},
        // libsndfile brings libFLAC itself, to read FLAC files.
        {"--out of a WAVE sheet",
         {"--drive", "WAVE", "--out", dir + "/t.wav", track_path(1)},
         true,
         false,
         std::nullopt},
        // ALSA's configuration may load more (a sound server's plugin brings libsndfile):
        // only libasound is asked for.
        {"play to ALSA's null device",
         {"--drive", disc, "--device", "null", track_path(1)},
         std::nullopt,
         true,
         std::nullopt},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        play_result r =
            run_play(dir, with_sheet(c.args, sheet), "LD_DEBUG=files", "exec </dev/null");
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.sndfile) {
            EXPECT_EQ(loaded(r, "libsndfile.so.1"), *c.sndfile);
        }
        EXPECT_EQ(loaded(r, "libasound.so.2"), c.asound);
        if (c.flac) {
            EXPECT_EQ(loaded(r, "libFLAC.so.12"), *c.flac);
            if (!*c.flac) {
                EXPECT_FALSE(loaded(r, "libogg.so.0"));
            }
        }
    }
}

TEST(Libraries, OneThatCannotServeFailsOnlyTheRunThatNeedsIt)
{
    std::string dir = work_dir();
    std::string sheet = wave_sheet(dir);
    std::string fake = dir + "/fake-libraries";
    std::filesystem::create_directories(fake);
    for (const char *name : {"libsndfile.so.1", "libasound.so.2", "libFLAC.so.12"})
        std::filesystem::copy_file(CDA_BARE_LIBRARY, fake + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string env = "LD_LIBRARY_PATH=" + quote(fake);

    play_result list = run_play(dir, with_disc({"--list", "D:"}), env);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err.find("fake-libraries"), std::string::npos) << "the listing mapped one:\n"
                                                                  << list.err;

    play_result wave =
        run_play(dir, {"--drive", "D=" + sheet, "--out", dir + "/t.wav", track_path(1)}, env);
    EXPECT_NE(wave.status, 0);
    EXPECT_NE(wave.err.find("'" CDA_E2E_LAYOUTS
                            "/a.wav': WAVE, AIFF and FLAC files are read through "
                            "libsndfile: libsndfile.so.1 has no function sf_open_fd"),
              std::string::npos)
        << wave.err;

    play_result play =
        run_play(dir, with_disc({"--device", "null", track_path(1)}), env, "exec </dev/null");
    EXPECT_NE(play.status, 0);
    EXPECT_NE(play.err.find("cannot play: ALSA: libasound.so.2 has no function "
                            "snd_lib_error_set_handler; write a file with --out FILE.wav"),
              std::string::npos)
        << play.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/t.wav"));

    play_result flac = run_play(dir, with_disc({"--out", dir + "/t.flac", track_path(1)}), env);
    EXPECT_NE(flac.status, 0);
    EXPECT_NE(flac.err.find("cannot write '" + dir +
                            "/t.flac': FLAC files are written through libFLAC: libFLAC.so.12 "
                            "has no function FLAC__stream_encoder_new; a WAV file needs no "
                            "library"),
              std::string::npos)
        << flac.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/t.flac"));
}

}  // namespace
