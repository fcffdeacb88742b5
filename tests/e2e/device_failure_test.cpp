// A drive that fails in mid-track. No disc image can do that on demand (libcdio and the
// platform check an image's size when they open it), so cda-play's own code runs here in
// the test's process, with the real module, over an in-memory drive whose reads fail
// from a chosen one on.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "device_layer.h"
#include "e2e_support.h"
#include "memory_drive.h"
#include "player.h"
#include "track_path.h"

namespace {

using namespace e2e;

TEST(DeviceFailure, SaysWhereItStoppedAndKeepsWhatWasThere)
{
    std::string root = work_dir();
    struct failure_case {
        const char *name;
        std::vector<std::string> options;
        const char *output;
        const char *message;
        bool eject = false;  // the disc goes, rather than the read failing
    };
    // Read 1 is the module's look at the first 8 sectors; reads 2 to 11 deliver 4 sectors
    // each, so read 12 fails 40 sectors on from where playing began.
    // clang-format off
    const failure_case cases[] = {
        {"raw rip", {"--raw"}, "track.raw", "cda-play: device failure at sector 40 (0.53 s into the track)\n"},
        {"decoding after a seek", {"--seek", "2", "--out"}, "track.wav",
         "cda-play: device failure at sector 190 (2.53 s into the track)\n"},
        {"the tray opened", {"--raw"}, "tray.raw",
         "cda-play: the drive is not ready: no disc, or its tray is open; stopped at sector 40 (0.53 s into "
         "the track)\n", true},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root + "/" + c.output;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        auto drive = cda_platform::make_pattern_disc({600});
        cda_platform::memory_drive *d = drive.get();
        bool eject = c.eject;
        drive->fail_reads([d, eject](uint64_t read_number, const cda_platform::raw_read_args &) {
            if (read_number < 12)
                return false;
            if (eject)
                d->eject();
            return true;
        });
        cda_platform::mount('D', drive);
        std::string target = dir + "/" + c.output;
        write_file(target, "what was there before");

        std::vector<std::string> args = c.options;
        args.insert(args.end(), {target, cda_test::track_path(1)});
        auto r = cda_test::run_player(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        auto kept = read_file(target);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "what was there before");
        EXPECT_EQ(files_in(dir), std::vector<std::string>{c.output});
        EXPECT_EQ(drive->open_handles(), 0);
        cda_platform::unmount('D');
    }
}

// What reached a pipe before the failure stays there: the bytes cda-play had buffered are
// delivered before it fails.
TEST(DeviceFailure, APipeGetsEverySectorBeforeTheFailure)
{
    auto drive = cda_platform::make_pattern_disc({600});
    drive->fail_reads([](uint64_t read_number, const cda_platform::raw_read_args &) {
        return read_number >= 12;
    });
    cda_platform::mount('D', drive);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
            got.insert(got.end(), buf, buf + n);
    });
    auto r = cda_test::run_player(
        {"--raw", "/dev/fd/" + std::to_string(ends[1]), cda_test::track_path(1)});
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cda-play: device failure at sector 40 (0.53 s into the track)\n");
    std::vector<uint8_t> first_40(drive->image().begin(),
                                  drive->image().begin() + 40 * SECTOR_BYTES);
    EXPECT_TRUE(same_bytes(first_40, got));
    cda_platform::unmount('D');
}

}  // namespace

// A drive that never reads one sector the same way twice: --verify fails the track, and its
// file is left as it was (the copy made before the reads were compared is not published).
TEST(DeviceFailure, ATrackWhoseReadsNeverAgreeLeavesItsFileAsItWas)
{
    std::string dir = work_dir() + "/rips";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    auto pattern = cda_platform::make_pattern_disc({600});
    CDROM_TOC toc{};
    ASSERT_TRUE(pattern->read_toc(&toc));
    const std::vector<uint8_t> image = pattern->image();
    const uint64_t unstable = uint64_t{100} * SECTOR_BYTES;  // sector 100's first byte
    auto reads = std::make_shared<uint8_t>(0);
    auto drive = std::make_shared<cda_platform::memory_drive>(
        toc, static_cast<uint32_t>(image.size() / SECTOR_BYTES),
        [image, unstable, reads](uint64_t offset, uint8_t *out, uint32_t bytes) {
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), bytes, out);
            if (offset <= unstable && unstable < offset + bytes)
                out[unstable - offset] ^= ++*reads;  // each read of it another byte
        });
    cda_platform::mount('D', drive);
    write_file(dir + "/track01.wav", "what was there before");

    auto r = cda_test::run_player({"--rip-all", dir, "--verify", "D:"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cda-play: track 1 of D: the reads of sectors 100 to 103 never agreed"),
              std::string::npos)
        << r.err;
    auto kept = read_file(dir + "/track01.wav");
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "what was there before")
        << "track01.wav holds " << kept.size() << " bytes of another file";
    EXPECT_EQ(drive->open_handles(), 0);
    cda_platform::unmount('D');
}
