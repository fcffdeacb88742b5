// cda-play over a disc image whose .bin is cut short. A drive sizes its disc from the file
// when it is opened, so a file cut before that is only a shorter disc; one cut while the
// drive is mounted (the image on a share that shrank) makes the device fail past the cut.
// cda-play's own code runs here in the test's process, with the real module, so that the
// cut can come between mounting and playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bin_cue_drive.h"
#include "device_table.h"
#include "disc_files.h"
#include "memory_drive.h"
#include "player.h"
#include "scratch_dir.h"

namespace {

using cda_platform::SECTOR_BYTES;
using cda_test::files_in;
using cda_test::play_result;
using cda_test::run_player;

// Track 1 of 300 sectors, track 2 of 600 from sector 300, in a folder of its own.
struct pattern_image {
    cda_platform_test::image_dir dir;
    std::string cue;
    std::string bin;

    explicit pattern_image(const std::string &folder) : dir(folder)
    {
        bin = dir.write("disc.bin", cda_platform::make_pattern_disc({300, 600})->image());
        cue = dir.write("disc.cue", cda_fixtures::cue_sheet("disc.bin", 1, {{0}, {300}}));
    }
};

using opener = std::shared_ptr<cda_platform::cd_drive> (*)(const std::string &, std::string *);

struct cut_case {
    const char *name;
    opener open_drive;
    const char *option;
    uint64_t cut_at;  // bytes kept of the .bin
    const char *message;
};

// Mounts the image's drive, cuts the .bin, plays track 2: cda-play must fail with the
// message and leave no output.
void play_after_cut(const cut_case &c, const std::string &folder)
{
    SCOPED_TRACE(c.name);
    pattern_image image(folder);
    std::string error;
    auto drive = c.open_drive(image.cue, &error);
    ASSERT_TRUE(drive) << error;
    cda_platform::mount('D', drive);
    std::filesystem::resize_file(image.bin, c.cut_at);

    std::string target = image.dir.path() + "/track02.out";
    play_result r = run_player({c.option, target, "D:\\Track02.cda"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_in(image.dir.path()), (std::vector<std::string>{"disc.bin", "disc.cue"}))
        << "an output was left behind";
    cda_platform::unmount('D');
    drive.reset();
    EXPECT_EQ(cda_platform::open_handle_count(), 0);
}

// Track 2's sector 40 is where its 11th packet starts; 308 where its last one does (reads
// are served up to 309 of its 600 sectors).
constexpr uint64_t AT_40 = (300 + 40) * SECTOR_BYTES;
constexpr char FAILS_AT_40[] = "cda-play: device failure at sector 40 (0.53 s into the track)\n";
constexpr char FAILS_AT_308[] = "cda-play: device failure at sector 308 (4.11 s into the track)\n";

TEST(TruncatedImage, CutWhileMountedFailsPastTheCutAndLeavesNoOutput)
{
    // clang-format off
    const cut_case cases[] = {
        {"open_source, cut between two packets", cda_platform::open_source, "--raw", AT_40, FAILS_AT_40},
        {"open_source, decoding", cda_platform::open_source, "--out", AT_40, FAILS_AT_40},
        {"portable reader, cut between two packets", cda_platform::open_bin_cue, "--raw", AT_40, FAILS_AT_40},
        {"portable reader, cut within a packet", cda_platform::open_bin_cue, "--raw", AT_40 + 2 * SECTOR_BYTES,
         FAILS_AT_40},
        {"portable reader, cut within a sector", cda_platform::open_bin_cue, "--raw", AT_40 + SECTOR_BYTES + 1000,
         FAILS_AT_40},
        {"portable reader, decoding", cda_platform::open_bin_cue, "--out", AT_40 + 2 * SECTOR_BYTES, FAILS_AT_40},
        {"portable reader, cut within the last packet", cda_platform::open_bin_cue, "--raw",
         (300 + 310) * SECTOR_BYTES, FAILS_AT_308},
    };
    // clang-format on
    for (const auto &c : cases)
        play_after_cut(c, std::to_string(&c - cases));
}

// A read that the cut file ends within must fail, or cda-play writes the packet's
// uninitialised bytes and exits 0 (libcdio's image readers report such a read as complete;
// open_source now serves cue sheets with the project's reader, and guards libcdio's).
TEST(TruncatedImage, LibcdioFailsAReadThatTheCutEndsWithin)
{
    // clang-format off
    const cut_case cases[] = {
        {"cut within a packet", cda_platform::open_source, "--raw", AT_40 + 2 * SECTOR_BYTES, FAILS_AT_40},
        {"cut within a sector", cda_platform::open_source, "--raw", AT_40 + SECTOR_BYTES + 1000, FAILS_AT_40},
        {"cut within the last packet", cda_platform::open_source, "--raw", (300 + 310) * SECTOR_BYTES, FAILS_AT_308},
    };
    // clang-format on
    for (const auto &c : cases)
        play_after_cut(c, std::to_string(&c - cases));
}

TEST(TruncatedImage, CutBeforeMountingIsAShorterDiscOrNoneAtAll)
{
    {
        SCOPED_TRACE("cut within the last track: it is shorter");
        pattern_image image("shorter");
        std::filesystem::resize_file(image.bin, (300 + 400) * SECTOR_BYTES);
        std::string raw = image.dir.path() + "/track02.raw";
        play_result r = run_player({"--drive", "D=" + image.cue, "--raw", raw, "D:\\Track02.cda"});
        EXPECT_EQ(r.status, 0) << r.err;
        // 400 sectors: reads at 0 to 108 are served, 112 sectors in all.
        EXPECT_EQ(std::filesystem::file_size(raw), 112u * SECTOR_BYTES);
    }
    {
        SCOPED_TRACE("cut within the first track: the second starts past the end");
        pattern_image image("none");
        std::filesystem::resize_file(image.bin, 200 * SECTOR_BYTES);
        std::string raw = image.dir.path() + "/track01.raw";
        play_result r = run_player({"--drive", "D=" + image.cue, "--raw", raw, "D:\\Track01.cda"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("cda-play: cannot open disc image or device '" + image.cue + "'", 0),
                  0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(files_in(image.dir.path()).size(), 2u);
    }
    cda_platform::unmount_all();
}

}  // namespace
