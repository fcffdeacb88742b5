// Where a play stands: the sector reached and the second heard, counted from the last move.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "play_position.h"

namespace {

constexpr uint64_t PACKET = 4 * 2352;

// A step of a play: a move to a sector, a packet delivered (before a move came in between
// or not), or frames given to the sinks.
struct step {
    enum { move, packet, packet_before_move, frames } kind;
    uint64_t value;
};

cda_play::play_position after(const std::vector<step> &steps)
{
    cda_play::play_position at;
    for (const step &s : steps) {
        switch (s.kind) {
        case step::move:
            at.move_to(static_cast<uint32_t>(s.value));
            break;
        case step::packet:
            at.delivered(s.value, false);
            break;
        case step::packet_before_move:
            at.delivered(s.value, true);
            break;
        case step::frames:
            at.played(s.value);
            break;
        }
    }
    return at;
}

}  // namespace

// The bytes a packet delivered before a move are counted in all the play's bytes, but not
// in where the play stands now.
TEST(PlayPosition, TheSectorCountsFromTheLastMove)
{
    struct row {
        const char *what;
        std::vector<step> steps;
        uint64_t sector, bytes;
        unsigned moves;
        std::string text;
    } rows[] = {
        {"nothing yet", {}, 0, 0, 0, "sector 0 (0.00 s into the track)"},
        {"from the start",
         {{step::packet, PACKET}, {step::packet, PACKET}},
         8,
         2 * PACKET,
         0,
         "sector 8 (0.11 s into the track)"},
        {"a seek to start with",
         {{step::move, 300}},
         300,
         0,
         1,
         "sector 300 (4.00 s into the track)"},
        {"a packet after the seek",
         {{step::move, 300}, {step::packet, PACKET}},
         304,
         PACKET,
         1,
         "sector 304 (4.05 s into the track)"},
        {"packets before a move are not after it",
         {{step::packet, PACKET}, {step::packet, PACKET}, {step::move, 750}},
         750,
         2 * PACKET,
         1,
         "sector 750 (10.00 s into the track)"},
        {"a packet from before the move, played after it",
         {{step::move, 750}, {step::packet_before_move, PACKET}},
         750,
         PACKET,
         1,
         "sector 750 (10.00 s into the track)"},
        {"then one from after it",
         {{step::move, 750}, {step::packet_before_move, PACKET}, {step::packet, PACKET}},
         754,
         2 * PACKET,
         1,
         "sector 754 (10.05 s into the track)"},
        {"back to the start",
         {{step::move, 750}, {step::packet, PACKET}, {step::move, 0}, {step::packet, PACKET}},
         4,
         2 * PACKET,
         2,
         "sector 4 (0.05 s into the track)"},
        {"a part of a sector is no sector",
         {{step::move, 10}, {step::packet, 2351}},
         10,
         2351,
         1,
         "sector 10 (0.13 s into the track)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        auto at = after(r.steps);
        EXPECT_EQ(at.sector_now(), r.sector);
        EXPECT_EQ(at.bytes(), r.bytes);
        EXPECT_EQ(at.moves(), r.moves);
        EXPECT_EQ(at.text(), r.text);
    }
}

// What is heard is the move's second and what the sinks were given since, less what a
// device still holds: never before the move's second, whatever the device says it holds.
TEST(PlayPosition, HeardSecondsLeaveOutWhatIsStillQueued)
{
    struct row {
        const char *what;
        std::vector<step> steps;
        long queued;
        int rate;
        double heard;
    } rows[] = {
        {"nothing yet", {}, 0, 44100, 0},
        {"a second played", {{step::frames, 44100}}, 0, 44100, 1},
        {"half of it still queued", {{step::frames, 44100}}, 22050, 44100, 0.5},
        {"after a seek", {{step::move, 750}, {step::frames, 44100}}, 0, 44100, 11},
        {"after a seek, some queued",
         {{step::move, 750}, {step::frames, 44100}},
         11025,
         44100,
         10.75},
        {"more queued than played since the move",
         {{step::frames, 441000}, {step::move, 750}, {step::frames, 100}},
         44100,
         44100,
         10},
        {"a negative queue counts as none",
         {{step::move, 75}, {step::frames, 44100}},
         -5,
         44100,
         2},
        {"no sample rate yet", {{step::move, 150}, {step::frames, 44100}}, 0, 0, 2},
        {"the frames of before the move are dropped",
         {{step::frames, 88200}, {step::move, 0}, {step::frames, 22050}},
         0,
         44100,
         0.5},
        {"another rate", {{step::move, 75}, {step::frames, 48000}}, 24000, 48000, 1.5},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_DOUBLE_EQ(after(r.steps).heard_seconds(r.queued, r.rate), r.heard);
    }
}
