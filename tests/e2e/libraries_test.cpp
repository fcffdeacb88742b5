// cda-play maps libsndfile (with the codecs it brings) only for a disc read from sound
// files, libasound only for a play to the sound device, libFLAC (with libogg) only for a
// FLAC file written, libcdio only for a CD device, a Nero image, a scan for drives or
// CD-Text packs, libdiscid only where a disc ID is made, and zlib only for a rip's CRCs;
// where one is there but cannot serve, the run that needs it says so and the others go on.
#include <optional>
#include <regex>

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
    bool cdio;  // libcdio loaded
    bool discid;  // libdiscid loaded
    bool on_drive = false;  // run beside an emulated CD drive of the raw image, its system's
    std::optional<bool> zlib = std::nullopt;  // zlib loaded (for the CRCs of a rip)
};

// The emulated drive of `image` around the run, which the environment `env` is given to;
// the sanitizer's runtime comes after the emulator, which is preloaded.
std::string beside_drive(const std::string &image, const std::string &env)
{
    return "CDA_CD_EMULATOR_DIR=" + quote(CDA_CD_EMULATOR_DIR) +
           " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 " + env + " " +
           quote(CDA_WITH_CD_DRIVE) + " " + quote(image) + " --";
}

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
        // --list makes the disc's IDs; a raw image's sheet needs no libcdio.
        {"--list of a raw image",
         {"--drive", disc, "--list", "D:"},
         false,
         false,
         false,
         false,
         true,
         false,
         false},
        {"--raw rip of a raw image",
         {"--drive", disc, "--raw", dir + "/t.raw", track_path(1)},
         false,
         false,
         false,
         false,
         false,
         false,
         false},
        {"--out FILE.wav of a raw image",
         {"--drive", disc, "--out", dir + "/t.wav", track_path(1)},
         false,
         false,
         false,
         false,
         false},
        // A FLAC file carries the disc's IDs.
        {"--out FILE.flac of a raw image",
         {"--drive", disc, "--out", dir + "/t.flac", track_path(1)},
         false,
         false,
         true,
         false,
         true},
        // Its log gives each track's CRC.
        {"--rip-all --flac of a raw image",
         {"--drive", disc, "--rip-all", dir + "/rips", "--flac", "D:"},
         false,
         false,
         true,
         false,
         true,
         false,
         true},
        // libsndfile brings libFLAC itself, to read FLAC files.
        {"--out of a WAVE sheet",
         {"--drive", "WAVE", "--out", dir + "/t.wav", track_path(1)},
         true,
         false,
         std::nullopt,
         false,
         false},
        // ALSA's configuration may load more (a sound server's plugin brings libsndfile):
        // only libasound is asked for.
        {"play to ALSA's null device",
         {"--drive", disc, "--device", "null", track_path(1)},
         std::nullopt,
         true,
         std::nullopt,
         false,
         false},
        {"--list of a Nero image",
         {"--drive", "D=" CDA_E2E_LAYOUTS "/nrg.nrg", "--list", "D:"},
         false,
         false,
         false,
         true,
         true},
        // Its packs are read by libcdio's parser.
        {"--out of a sheet whose CDTEXTFILE names CD-Text packs",
         {"--drive", "D=" CDA_E2E_LAYOUTS "/texted.cue", "--out", dir + "/t.wav", track_path(1)},
         false,
         false,
         false,
         true,
         false},
        {"--list of the system's CD drive, found by libcdio's scan",
         {"--list"},
         false,
         false,
         false,
         true,
         true,
         true},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string env =
            c.on_drive ? beside_drive(image_path("disc.cue"), "LD_DEBUG=files") : "LD_DEBUG=files";
        play_result r = run_play(dir, with_sheet(c.args, sheet), env, "exec </dev/null");
        if (c.on_drive && r.status == 125) {
            ADD_FAILURE() << "no emulated drive: " << r.err;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(loaded(r, "libcdio.so.19"), c.cdio);
        EXPECT_EQ(loaded(r, "libdiscid.so.0"), c.discid);
        if (c.sndfile) {
            EXPECT_EQ(loaded(r, "libsndfile.so.1"), *c.sndfile);
        }
        EXPECT_EQ(loaded(r, "libasound.so.2"), c.asound);
        if (c.zlib) {
            EXPECT_EQ(loaded(r, "libz.so.1"), *c.zlib);
        }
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
    for (const char *name : {"libsndfile.so.1", "libasound.so.2", "libFLAC.so.12", "libcdio.so.19",
                             "libdiscid.so.0", "libz.so.1"})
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

    // libcdio: what needs it fails, naming it; libdiscid: the MusicBrainz ID is left out,
    // with the reason, and the rest of the listing or the rip goes on.
    const std::string no_discid =
        "cda-play: the disc's MusicBrainz ID is left out: MusicBrainz disc IDs are made "
        "through libdiscid: libdiscid.so.0 has no function discid_new\n";
    const std::string no_nero = "': Nero images are read through libcdio: libcdio.so.19 has no "
                                "function cdio_open";
    struct failing_case {
        const char *name;
        std::vector<std::string> args;
        bool fails;
        std::string message;  // in its errors, which name libcdio only where it does
    };
    const std::vector<failing_case> cases = {
        {"--list of a raw image", with_disc({"--list", "D:"}), false, no_discid},
        {"--rip-all of a raw image", with_disc({"--rip-all", dir + "/rips", "D:"}), false,
         no_discid},
        {"--raw rip of a raw image", with_disc({"--raw", dir + "/t.raw", track_path(1)}), false,
         "; wrote " + dir + "/t.raw\n"},
        {"--list of a Nero image",
         {"--drive", "D=" CDA_E2E_LAYOUTS "/nrg.nrg", "--list", "D:"},
         true,
         "cannot open disc image or device '" CDA_E2E_LAYOUTS "/nrg.nrg" + no_nero},
        // Its CD-Text chunk is tried by libcdio's parser before the image opens.
        {"--list of a Nero image with CD-Text",
         {"--drive", "D=" CDA_E2E_LAYOUTS "/texted.nrg", "--list", "D:"},
         true,
         "cannot open disc image or device '" CDA_E2E_LAYOUTS "/texted.nrg" + no_nero},
        // The sheet's CD-Text is left out, with the reason; the rest of it plays.
        {"--raw rip of a sheet whose CDTEXTFILE names CD-Text packs",
         {"--drive", "D=" CDA_E2E_LAYOUTS "/texted.cue", "--raw", dir + "/t.raw", track_path(1)},
         false,
         "line 6: CDTEXTFILE 'texted.cdt' left out: '" CDA_E2E_LAYOUTS
         "/texted.cdt': CD-Text files are read through libcdio: libcdio.so.19 has no function "
         "cdio_open\n"},
        {"--list of the system's CD drive",
         {"--list"},
         true,
         "cannot look for a CD drive: the system's CD drives are found through libcdio: "
         "libcdio.so.19 has no function cdio_open"},
    };
    for (const failing_case &c : cases) {
        SCOPED_TRACE(c.name);
        play_result r = run_play(dir, c.args, env, "exec </dev/null");
        EXPECT_EQ(r.status != 0, c.fails) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.message.find("libcdio") == std::string::npos) {
            EXPECT_EQ(r.err.find("libcdio"), std::string::npos) << r.err;
        }
    }
    std::string log = text_of(dir + "/rips/rip.log");
    EXPECT_NE(log.find("\nfreedb:      "), std::string::npos) << log;
    EXPECT_EQ(log.find("musicbrainz:"), std::string::npos) << log;
    EXPECT_NE(text_of(dir + "/rips/disc.cue").find("REM DISCID "), std::string::npos);

    // Without zlib's crc32 the rip's CRCs are made a byte at a time: the same ones.
    play_result real = run_play(dir, with_disc({"--rip-all", dir + "/rips-real", "D:"}), "");
    ASSERT_EQ(real.status, 0) << real.err;
    auto crcs = [](const std::string &text) {
        static const std::regex crc("CRC32 [0-9A-F]{8}");
        std::string all;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), crc);
             m != std::sregex_iterator(); ++m)
            all += m->str() + "\n";
        return all;
    };
    std::string expected = crcs(text_of(dir + "/rips-real/rip.log"));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(crcs(log), expected);
}

}  // namespace
