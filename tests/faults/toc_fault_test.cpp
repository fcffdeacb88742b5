// Tracks the table of contents does not hold as the name says, and tables that are not
// tables at all: the header still succeeds, and reading gives only the format's codes and
// comes to an end or stays failing, never loops on data or reads outside a buffer.
#include <random>

#include "byte_check.h"
#include "delivered_sectors.h"
#include "host_track.h"
#include "stale_track_files.h"

namespace {

using cda_faults::stale_track_files;
using cda_platform::make_pattern_disc;
using cda_platform::memory_drive;
using cda_platform::SECTOR_BYTES;
using cda_test::HostTrack;
using cda_test::is_pattern_from;
using cda_test::read_packet;
using cda_test::track_path;
using cda_test::valid_packet_result;

constexpr int FULL = static_cast<int>(PACKET_BYTES);

struct reading {
    int first = 0;  // the first request's result
    int packets = 0;  // packets before the end or the bound
    bool ended = false;  // AVERROR_IO came
    std::vector<uint8_t> bytes;
    bool valid = true;  // every result was one of the format's
};

// Reads as a host that retries failures does, up to `bound` requests.
reading read_track(AVFormatContext *ctx, int bound, bool keep_bytes)
{
    reading r;
    for (int request = 0; request < bound && !r.ended; ++request) {
        int result = read_packet(ctx, keep_bytes ? &r.bytes : nullptr);
        if (request == 0)
            r.first = result;
        r.valid = r.valid && valid_packet_result(result);
        r.packets += result > 0;
        r.ended = result == AVERROR_IO;
    }
    return r;
}

class TrackNumbers : public HostTrack {};

// Three tracks of 1000 sectors (lead-out at 3000), opened by names the drive does or does
// not serve.
TEST_F(TrackNumbers, EveryNameOpensAndReadsOnlyWhatItsNumberSelects)
{
    struct Case {
        const char *name;
        const char *file;
        void (*fault)(memory_drive &);
        int64_t duration_us;
        int first;  // the first packet's result
        int64_t first_lba;  // where the delivered bytes start, -1 for none
        int closes;
    } const cases[] = {
        {"track 0", "D:\\Track00.cda", nullptr, 0, AVERROR_IO, -1, 2},
        {"the first track", "D:\\Track01.cda", nullptr, 13000000, FULL, 0, 2},
        {"the last track", "D:\\Track03.cda", nullptr, 13000000, FULL, 2000, 2},
        // The lead-out entry starts it and the zeroed entry after it, at -150, ends it:
        // its length wraps, and the seconds come out negative (-3150 sectors, -42 s).
        {"the one beyond the last, the lead-out", "D:\\Track04.cda", nullptr, -42000000, -1, -1, 2},
        {"two beyond the last", "D:\\Track05.cda", nullptr, 0, -1, -1, 2},
        {"track 99", "D:\\Track99.cda", nullptr, 0, -1, -1, 2},
        {"no digits", "D:\\TrackAB.cda", nullptr, 0, AVERROR_IO, -1, 2},
        {"no extension", "D:\\Track02", nullptr, 0, AVERROR_IO, -1, 2},
        {"a negative number", "D:\\Track-1.cda", nullptr, 0, AVERROR_IO, -1, 2},
        {"a sign before one digit", "D:\\Track+2.cda", nullptr, 13000000, FULL, 1000, 2},
        {"a drive that does not open", "D:\\Track02.cda",
         [](memory_drive &d) { d.fail_open(true); }, 0, -1, -1, 0},
        {"a table that cannot be read", "D:\\Track02.cda",
         [](memory_drive &d) { d.fail_toc(true); }, 0, -1, -1, 2},
        {"no disc in the drive", "D:\\Track02.cda", [](memory_drive &d) { d.eject(); }, 0, -1, -1,
         2},
    };
    std::vector<std::string> files;
    for (const auto &c : cases)
        files.push_back(c.file);
    stale_track_files stale(files);
    ASSERT_TRUE(stale.ok());

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mount(make_pattern_disc({1000, 1000, 1000}));
        if (c.fault)
            c.fault(*drive_);
        ASSERT_EQ(open(c.file), 0);
        EXPECT_EQ(ctx_->duration, c.duration_us);
        EXPECT_EQ(ctx_->streams[0]->duration, c.duration_us);
        reading r = read_track(ctx_, 300, true);
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.first, c.first);
        if (c.first_lba >= 0) {
            EXPECT_TRUE(r.ended);
            EXPECT_EQ(r.bytes.size(), size_t{cda_test::delivered_sectors(1000)} * SECTOR_BYTES);
            EXPECT_TRUE(is_pattern_from(static_cast<uint32_t>(c.first_lba), r.bytes));
        } else {
            // Nothing to deliver: it ends, or the device keeps failing for as long as the host
            // asks.
            EXPECT_EQ(r.packets, 0);
            EXPECT_EQ(r.ended, c.first == AVERROR_IO);
        }
        close();
        EXPECT_EQ(drive_->open_handles(), 0);
        EXPECT_EQ(drive_->closes(), c.closes);
    }
}

TEST_F(TrackNumbers, EveryTrackOfANinetyNineTrackDiscPlays)
{
    mount(make_pattern_disc(std::vector<uint32_t>(99, 300)));
    for (int n = 1; n <= 99; ++n) {
        SCOPED_TRACE(track_path(n));
        ASSERT_EQ(open(track_path(n)), 0);
        EXPECT_EQ(ctx_->duration, 4000000);
        reading r = read_track(ctx_, 10, true);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.packets, 3);
        EXPECT_TRUE(is_pattern_from(static_cast<uint32_t>(n - 1) * 300, r.bytes));
        close();
    }
    EXPECT_EQ(drive_->open_handles(), 0);
    EXPECT_EQ(drive_->closes(), 2 * 99);
}

// A damaged entry that puts the next track before 00:02:00 ends this one at a sector
// that wraps: the length in seconds comes out negative, and the track plays on through
// the next track's sectors to the lead-out, where the device fails for as long as the host
// asks. (The random tables below do this too.)
TEST_F(TrackNumbers, AnEndBeforeTheDiscsStartPlaysOnToTheLeadOut)
{
    CDROM_TOC toc = cda_platform::make_toc(1, {{0}, {1000}, {2000}}, 3000);
    toc.TrackData[2].Address[1] = 0;
    toc.TrackData[2].Address[2] = 1;  // 00:01:00, sector -75
    toc.TrackData[2].Address[3] = 0;
    mount(std::make_shared<memory_drive>(toc, make_pattern_disc({3000})->image()));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(ctx_->duration, -14000000);  // (-75 - 1000) sectors, -14.3 s
    reading r = read_track(ctx_, 600, true);
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.packets, 500);  // sectors 1000 to 2999
    EXPECT_TRUE(is_pattern_from(1000, r.bytes));
}

// What the random tables made the module do, across a campaign.
struct random_toc_summary {
    int opens = 0;
    int negative_duration = 0;
    int zero_duration = 0;
    int positive_duration = 0;
    int ended = 0;
    int failing_at_bound = 0;
    int delivered = 0;
    int delivered_past_duration = 0;  // more sectors than the reported length holds
};

CDROM_TOC random_bytes(std::mt19937 &random)
{
    CDROM_TOC toc;
    auto *bytes = reinterpret_cast<uint8_t *>(&toc);
    for (size_t b = 0; b < sizeof toc; ++b)
        bytes[b] = static_cast<uint8_t>(random());
    return toc;
}

// Random bytes; every other table with a first track number that keeps tracks 1 to 3 in
// it, which most numbers would leave out altogether.
CDROM_TOC table_of_random_bytes(std::mt19937 &random, int i)
{
    CDROM_TOC toc = random_bytes(random);
    if (i % 2)
        toc.FirstTrack = static_cast<UCHAR>(random() % 4);
    return toc;
}

// Random tables whose addresses fall on the image or just before sector 0, so that tracks
// start, end and wrap around where sectors can be read.
CDROM_TOC table_of_addresses_on_the_disc(std::mt19937 &random, int)
{
    CDROM_TOC toc = random_bytes(random);
    toc.FirstTrack = static_cast<UCHAR>(random() % 4);
    for (auto &entry : toc.TrackData) {
        entry.Address[0] = 0;
        entry.Address[1] = 0;
        entry.Address[2] = static_cast<UCHAR>(random() % 22);  // up to sector 1499
        entry.Address[3] = static_cast<UCHAR>(random() % 75);
    }
    return toc;
}

struct campaign {
    const char *name;
    uint32_t seed;
    CDROM_TOC (*table)(std::mt19937 &random, int i);
    // Whether tracks fall on the image: random bytes put every track of their tables far
    // beyond its 1500 sectors, so that nothing is delivered.
    bool delivers;
};

void PrintTo(const campaign &c, std::ostream *os)
{
    *os << c.name;
}

const campaign CAMPAIGNS[] = {
    {"RandomBytes", 20070601, table_of_random_bytes, false},
    {"RandomAddressesOnTheDisc", 19820817, table_of_addresses_on_the_disc, true},
};

class RandomToc : public HostTrack, public ::testing::WithParamInterface<campaign> {
protected:
    // Opens tracks 1 to 3 of a disc with this table and reads each as far as it goes.
    void play_tracks(const CDROM_TOC &toc, random_toc_summary &summary)
    {
        mount(std::make_shared<memory_drive>(toc, image()));
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(track_path(n));
            ASSERT_EQ(open(track_path(n)), 0);
            int64_t duration = ctx_->duration;
            reading r = read_track(ctx_, BOUND, false);
            ASSERT_TRUE(r.valid);
            // The image has 1500 sectors: no run of packets can be longer.
            ASSERT_LE(r.packets, 1500 / 4 + 1);
            close();
            ++summary.opens;
            summary.negative_duration += duration < 0;
            summary.zero_duration += duration == 0;
            summary.positive_duration += duration > 0;
            summary.ended += r.ended;
            summary.failing_at_bound += !r.ended;
            summary.delivered += r.packets > 0;
            summary.delivered_past_duration +=
                r.packets * 4 > std::max<int64_t>(duration, 0) / 1000000 * 75 + 74;
        }
        EXPECT_EQ(drive_->open_handles(), 0);
        EXPECT_EQ(drive_->closes(), 6);
        cda_platform::unmount('D');
    }

    static const std::vector<uint8_t> &image()
    {
        static const std::vector<uint8_t> bytes = make_pattern_disc({1500})->image();
        return bytes;
    }

    static constexpr int BOUND = 2000;
};

// 500 tables of a campaign: every track opens, and reading gives only the format's codes.
// The campaign is worth its time only if its tables reach every kind of outcome: a change
// that made them all fail at the first request would otherwise pass unseen.
TEST_P(RandomToc, TablesReachEveryOutcome)
{
    stale_track_files stale({track_path(1), track_path(2), track_path(3)});
    ASSERT_TRUE(stale.ok());
    std::mt19937 random(GetParam().seed);
    random_toc_summary s;
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE("table " + std::to_string(i));
        play_tracks(GetParam().table(random, i), s);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(s.opens, 1500);
    EXPECT_GT(s.negative_duration, 0);
    EXPECT_GT(s.zero_duration, 0);
    EXPECT_GT(s.positive_duration, 0);
    EXPECT_GT(s.ended, 0);
    EXPECT_GT(s.failing_at_bound, 0);
    if (GetParam().delivers) {
        EXPECT_GT(s.delivered, 0);
        // A damaged next entry gives a track a length shorter than what it reads.
        EXPECT_GT(s.delivered_past_duration, 0);
    } else {
        EXPECT_EQ(s.delivered, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, RandomToc, ::testing::ValuesIn(CAMPAIGNS),
                         [](const ::testing::TestParamInfo<campaign> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
