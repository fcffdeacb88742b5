// cda-play over a disc image whose sectors' file is cut short. A drive sizes its disc from
// the file when it is opened, so a file cut before that is only a shorter disc; one cut
// while the drive is mounted (the image on a share that shrank) makes the device fail past
// the cut, with the project's cue-sheet reader and libcdio's drive (Nero images) alike.
// cda-play's own code runs here in the test's process, with the real module, so that the
// cut can come between mounting and playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bin_cue_drive.h"
#include "byte_check.h"
#include "delivered_sectors.h"
#include "device_layer.h"
#include "disc_files.h"
#include "memory_drive.h"
#include "player.h"
#include "scratch_dir.h"

namespace {

using cda_platform::SECTOR_BYTES;
using cda_test::delivered_sectors;
using cda_test::files_in;
using cda_test::is_pattern_from;
using cda_test::play_result;
using cda_test::read_file;
using cda_test::run_player;

// Where the sectors lie: a .bin beside its cue sheet, or a Nero image of the same disc
// (libcdio's reader).
enum class image_kind { cue_sheet, nero };

// Track 1 of 300 sectors, track 2 of 600 from sector 300, in a folder of its own.
struct pattern_image {
    cda_test::image_dir dir;
    std::string source;  // what the drive opens
    std::string data;  // the file holding the sectors
    std::vector<std::string> files;

    explicit pattern_image(const std::string &folder, image_kind kind = image_kind::cue_sheet)
        : dir(folder)
    {
        auto disc = cda_platform::make_pattern_disc({300, 600});
        if (kind == image_kind::cue_sheet) {
            data = dir.write("disc.bin", disc->image());
            source = dir.write("disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, {{0}, {300}}));
            files = {"disc.bin", "disc.cue"};
            return;
        }
        auto track_2 = disc->image().begin() + 300 * SECTOR_BYTES;
        std::vector<std::vector<uint8_t>> tracks{{disc->image().begin(), track_2},
                                                 {track_2, disc->image().end()}};
        std::string error;
        EXPECT_TRUE(cda_mkdisc::write_nrg_image(dir.path() + "/disc", tracks, &error)) << error;
        source = data = dir.path() + "/disc.nrg";
        files = {"disc.nrg"};
    }
};

using opener = std::shared_ptr<cda_platform::cd_drive> (*)(const std::string &, std::string *);

struct cut_case {
    const char *name;
    opener open_drive;
    const char *option;
    uint64_t cut_at;  // bytes kept of the file holding the sectors
    const char *message;
    image_kind kind = image_kind::cue_sheet;
};

// Mounts the image's drive, cuts the file of its sectors, plays track 2: cda-play must fail with
// the message and leave no output.
void play_after_cut(const cut_case &c, const std::string &folder)
{
    SCOPED_TRACE(c.name);
    pattern_image image(folder, c.kind);
    std::string error;
    auto drive = c.open_drive(image.source, &error);
    ASSERT_TRUE(drive) << error;
    cda_platform::mount('D', drive);
    std::filesystem::resize_file(image.data, c.cut_at);

    std::string target = image.dir.path() + "/track02.out";
    play_result r = run_player({c.option, target, "D:\\Track02.cda"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_in(image.dir.path()), image.files) << "an output was left behind";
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
        {"open_drive, cut between two packets", cda_platform::open_drive, "--raw", AT_40, FAILS_AT_40},
        {"open_drive, decoding", cda_platform::open_drive, "--out", AT_40, FAILS_AT_40},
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

// A Nero image holds the first track's 150-sector gap before sector 0.
constexpr uint64_t NERO_GAP = 150 * SECTOR_BYTES;

// libcdio's image readers report a read that runs past the end of the file as complete,
// and cda-play would write the packet's uninitialised bytes and exit 0. Its drive finds
// such a read out and fails it, as the cue-sheet reader does: past the cut, and only there.
TEST(TruncatedImage, LibcdioFailsTheReadsPastTheCut)
{
    constexpr auto NERO = image_kind::nero;
    opener open = cda_platform::open_drive;
    // clang-format off
    const cut_case cases[] = {
        {"cut between two packets", open, "--raw", NERO_GAP + AT_40, FAILS_AT_40, NERO},
        {"cut within a sector", open, "--raw", NERO_GAP + AT_40 + SECTOR_BYTES + 1000, FAILS_AT_40, NERO},
        {"cut within the last packet", open, "--raw", NERO_GAP + (300 + 310) * SECTOR_BYTES, FAILS_AT_308, NERO},
        {"decoding", open, "--out", NERO_GAP + AT_40, FAILS_AT_40, NERO},
    };
    // clang-format on
    for (const auto &c : cases)
        play_after_cut(c, std::to_string(&c - cases));

    // Cut of the chunks alone, and not cut at all: every sector is still in the file.
    for (uint64_t cut : {NERO_GAP + 900 * SECTOR_BYTES, uint64_t{0}}) {
        SCOPED_TRACE(cut ? "chunks cut" : "not cut");
        pattern_image image(cut ? "chunks-cut" : "whole", NERO);
        std::string error;
        auto drive = open(image.source, &error);
        ASSERT_TRUE(drive) << error;
        cda_platform::mount('D', drive);
        if (cut)
            std::filesystem::resize_file(image.data, cut);
        std::string raw = image.dir.path() + "/track02.raw";
        play_result r = run_player({"--raw", raw, "D:\\Track02.cda"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<uint8_t> ripped = read_file(raw);
        EXPECT_EQ(ripped.size(), uint64_t{delivered_sectors(600)} * SECTOR_BYTES);
        EXPECT_TRUE(is_pattern_from(300, ripped));
        cda_platform::unmount_all();
    }
}

TEST(TruncatedImage, CutBeforeMountingIsAShorterDiscOrNoneAtAll)
{
    {
        SCOPED_TRACE("cut within the last track: it is shorter");
        pattern_image image("shorter");
        std::filesystem::resize_file(image.data, (300 + 400) * SECTOR_BYTES);
        std::string raw = image.dir.path() + "/track02.raw";
        play_result r =
            run_player({"--drive", "D=" + image.source, "--raw", raw, "D:\\Track02.cda"});
        EXPECT_EQ(r.status, 0) << r.err;
        // 400 sectors: reads at 0 to 108 are served, 112 sectors in all.
        EXPECT_EQ(std::filesystem::file_size(raw), 112u * SECTOR_BYTES);
    }
    {
        SCOPED_TRACE("cut within the first track: the second starts past the end");
        pattern_image image("none");
        std::filesystem::resize_file(image.data, 200 * SECTOR_BYTES);
        std::string raw = image.dir.path() + "/track01.raw";
        play_result r =
            run_player({"--drive", "D=" + image.source, "--raw", raw, "D:\\Track01.cda"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(
            r.err.rfind("cda-play: cannot open disc image or device '" + image.source + "'", 0), 0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(files_in(image.dir.path()).size(), 2u);
    }
    cda_platform::unmount_all();
}

}  // namespace
