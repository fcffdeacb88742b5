// Tracks of one drive streamed side by side, each through its own format context of the
// reference host, as a host that plays and rips at once does: every thread must get its
// own track's bytes exactly, and every handle must come back. Built with ThreadSanitizer
// by `make test-tsan`.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bin_cue_drive.h"
#include "byte_check.h"
#include "cda_demux.h"
#include "delivered_sectors.h"
#include "device_layer.h"
#include "disc_files.h"
#include "host_test_hooks.h"
#include "memory_drive.h"
#include "track_path.h"

namespace {

using cda_test::delivered_sectors;
using cda_test::track_path;

constexpr uint32_t TRACK_SECTORS = 700;
constexpr int TRACKS = 9;
constexpr int PACKETS_BEFORE_SEEK = 40;
constexpr int SEEK_SECONDS = 2;
constexpr int PASSES = 2;
constexpr int BOUND = 1000;  // requests per pass: far more than a track holds

// What one thread saw; judged by the main thread once all have ended.
struct stream_result {
    int track = 0;
    std::string failure;  // the first thing that went wrong, empty if nothing did
    uint64_t sectors = 0;
};

// Whether the bytes are the pattern from `first_lba` on; if not, *why says where they differ.
bool is_pattern(const uint8_t *bytes, int size, uint32_t first_lba, std::string *why)
{
    ::testing::AssertionResult same =
        cda_test::is_pattern_from(first_lba, bytes, static_cast<size_t>(size));
    if (!same)
        *why = same.message();
    return static_cast<bool>(same);
}

// Reads packets from `sector` (from the track's start) on until the end, or `packets` of them.
bool read_from(AVFormatContext *ctx, uint32_t track_start, uint32_t sector, int packets,
               stream_result &r)
{
    uint32_t end = sector + delivered_sectors(TRACK_SECTORS, sector);
    for (int p = 0; p < packets; ++p, sector += 4) {
        AVPacket pkt;
        int result = av_read_packet(ctx, &pkt);
        if (sector >= end) {
            if (result != AVERROR_IO) {
                r.failure =
                    "no end at sector " + std::to_string(sector) + ": " + std::to_string(result);
                return false;
            }
            return true;
        }
        if (result != static_cast<int>(PACKET_BYTES)) {
            r.failure = "sector " + std::to_string(sector) + " gave " + std::to_string(result);
            return false;
        }
        std::string why;
        bool same = is_pattern(pkt.data, result, track_start + sector, &why);
        av_free_packet(&pkt);
        if (!same) {
            r.failure = "sector " + std::to_string(sector) + " holds other bytes: " + why;
            return false;
        }
        r.sectors += 4;
    }
    return true;
}

// One thread: opens its track, reads some packets, seeks, reads to the end, closes; twice.
void stream_track(int track, const std::atomic<bool> &go, stream_result &r)
{
    while (!go.load())
        std::this_thread::yield();
    r.track = track;
    uint32_t start = static_cast<uint32_t>(track - 1) * TRACK_SECTORS;
    for (int pass = 0; pass < PASSES && r.failure.empty(); ++pass) {
        AVFormatContext *ctx = nullptr;
        int opened = av_open_input_file(&ctx, track_path(track).c_str(), nullptr, 0, nullptr);
        if (opened != 0) {
            r.failure = "open gave " + std::to_string(opened);
            return;
        }
        if (ctx->duration != int64_t{TRACK_SECTORS / 75} * 1000000)
            r.failure = "duration " + std::to_string(ctx->duration);
        else if (read_from(ctx, start, 0, PACKETS_BEFORE_SEEK, r) &&
                 av_seek_frame(ctx, 0, SEEK_SECONDS * 1000000, 0) == 0)
            read_from(ctx, start, SEEK_SECONDS * 75, BOUND, r);
        av_close_input_file(ctx);
    }
}

// What each pass delivers: 40 packets, then from 2 s to the end guard.
constexpr uint64_t SECTORS_PER_PASS =
    4 * PACKETS_BEFORE_SEEK + delivered_sectors(TRACK_SECTORS, SEEK_SECONDS * 75);

class Concurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's registration lists are global: registered once, before any thread.
        host_reset_registrations();
        av_register_input_format(&cda_demuxer);
        allocations_ = host_live_allocations();
        disc_ = cda_platform::make_pattern_disc(std::vector<uint32_t>(TRACKS, TRACK_SECTORS));
    }

    void TearDown() override
    {
        cda_platform::unmount_all();
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
        EXPECT_EQ(host_live_allocations(), allocations_);
    }

    // Eight threads on tracks 1 to 8, and two more both on track 9.
    void stream_side_by_side(std::shared_ptr<cda_platform::cd_drive> drive)
    {
        ASSERT_TRUE(drive);
        cda_platform::mount('D', std::move(drive));
        const int tracks[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
        std::vector<stream_result> results(std::size(tracks));
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < std::size(tracks); ++i)
            threads.emplace_back(stream_track, tracks[i], std::cref(go), std::ref(results[i]));
        go = true;
        for (auto &t : threads)
            t.join();
        for (const auto &r : results) {
            SCOPED_TRACE(track_path(r.track));
            EXPECT_EQ(r.failure, "");
            EXPECT_EQ(r.sectors, PASSES * SECTORS_PER_PASS);
        }
        EXPECT_EQ(cda_platform::open_handle_count(), 0);
    }

    // The pattern disc as a cue sheet and its .bin in a temporary folder.
    std::string write_image()
    {
        std::vector<cda_mkdisc::cue_track> layout;
        for (int i = 0; i < TRACKS; ++i)
            layout.push_back({static_cast<uint32_t>(i) * TRACK_SECTORS});
        dir_.write("disc.bin", disc_->image());
        return dir_.write("disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, layout));
    }

    std::shared_ptr<cda_platform::memory_drive> disc_;
    cda_test::image_dir dir_;
    long allocations_ = 0;
};

// The drives the tracks stream from: the pattern disc itself, and the same disc as a cue
// sheet read by each image reader.
struct drive_case {
    const char *name;
    std::shared_ptr<cda_platform::cd_drive> (*open)(const std::string &cue, std::string *error);
};

void PrintTo(const drive_case &c, std::ostream *os)
{
    *os << c.name;
}

const drive_case DRIVES[] = {
    {"MemoryDrive", nullptr},
    {"LibcdioImage", cda_platform::open_drive},
    {"PortableImageReader", cda_platform::open_bin_cue},
};

class ConcurrencyOnEachDrive : public Concurrency,
                               public ::testing::WithParamInterface<drive_case> {};

TEST_P(ConcurrencyOnEachDrive, TracksStreamSideBySide)
{
    if (!GetParam().open) {
        stream_side_by_side(disc_);
        EXPECT_EQ(disc_->open_handles(), 0);
        // Two readers per open (the header's look at the first sectors, playback).
        EXPECT_EQ(disc_->closes(), 10 * PASSES * 2);
        return;
    }
    std::string error;
    auto drive = GetParam().open(write_image(), &error);
    ASSERT_TRUE(drive) << error;
    stream_side_by_side(drive);
}

INSTANTIATE_TEST_SUITE_P(, ConcurrencyOnEachDrive, ::testing::ValuesIn(DRIVES),
                         [](const ::testing::TestParamInfo<drive_case> &info) {
                             return std::string(info.param.name);
                         });

// The disc is pulled out in the middle of a read of one thread while eight tracks stream,
// and the letter unmounted once all are open: each thread gets its track's bytes up to
// some packet and device failures from then on; the handles stay with the drive they were
// opened on and are all closed.
TEST_F(Concurrency, ADiscPulledOutWhileTracksStreamFailsEachCleanly)
{
    // All eight open (a read each) before any reads a packet; the 40th packet's read then
    // comes long before any track can end (each holds 103 packets).
    cda_platform::memory_drive *drive = disc_.get();
    disc_->fail_reads([drive](uint64_t number, const cda_platform::raw_read_args &) {
        if (number == 8 + 40)
            drive->eject();
        return false;
    });
    cda_platform::mount('D', disc_);
    std::atomic<bool> go{false};
    std::atomic<int> opened{0};
    struct pulled_result {
        std::string failure;
        int failures = 0;
    };
    std::vector<pulled_result> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            pulled_result &r = results[static_cast<size_t>(i)];
            AVFormatContext *ctx = nullptr;
            int result = av_open_input_file(&ctx, track_path(i + 1).c_str(), nullptr, 0, nullptr);
            ++opened;
            while (opened.load() < 8)
                std::this_thread::yield();
            if (result != 0) {
                r.failure = "open gave " + std::to_string(result);
                return;
            }
            uint32_t sector = static_cast<uint32_t>(i) * TRACK_SECTORS;
            for (int request = 0; request < BOUND && r.failures < 5; ++request) {
                AVPacket pkt;
                result = av_read_packet(ctx, &pkt);
                if (result == -1) {
                    ++r.failures;
                    continue;
                }
                std::string why;
                bool ok = result == static_cast<int>(PACKET_BYTES) && r.failures == 0 &&
                          is_pattern(pkt.data, result, sector, &why);
                if (result > 0)
                    av_free_packet(&pkt);
                if (!ok) {
                    r.failure = "a result of " + std::to_string(result) + " at sector " +
                                std::to_string(sector) + (r.failures ? " after a failure" : "") +
                                (why.empty() ? "" : ": " + why);
                    break;
                }
                sector += 4;
            }
            av_close_input_file(ctx);
        });
    }
    go = true;
    while (opened.load() < 8)
        std::this_thread::yield();
    cda_platform::unmount('D');
    for (auto &t : threads)
        t.join();
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(track_path(static_cast<int>(i) + 1));
        EXPECT_EQ(results[i].failure, "");
        EXPECT_EQ(results[i].failures, 5);
    }
    EXPECT_EQ(disc_->open_handles(), 0);
    EXPECT_EQ(disc_->closes(), 16);
}

}  // namespace
