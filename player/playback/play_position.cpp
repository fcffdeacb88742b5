/*
 * Keeps two counts from the last move: module bytes, which give the sector read, and frames given
 * to the sinks, which give the second heard. They differ by what is decoded but still queued.
 */
#include "play_position.h"

#include <cstdio>

#include "cd_da.h"
#include "failure.h"
#include "time_text.h"

namespace cda_play {

// Compared in whole numbers, so nothing is rounded: for 300 sectors, 3999999 us passes and 4000000
// us, exactly the end, is refused.
bool seek_within_track(int64_t seek_us, uint32_t sectors, std::string *error)
{
    // At or past the end: seek_us / 1e6 >= sectors / 75.
    if (seek_us * SECTORS_PER_SECOND < int64_t{sectors} * 1000000)
        return true;
    return cda_platform::fail(
        error, "seek " + seconds_text(static_cast<double>(seek_us) / 1e6) +
                   " s is past the end of the " +
                   seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s track");
}

void play_position::move_to(uint32_t sector)
{
    moved_to_ = sector;
    bytes_at_move_ = bytes_;
    frames_since_move_ = 0;
    ++moves_;
}

void play_position::delivered(uint64_t bytes, bool before_a_move)
{
    bytes_ += bytes;
    // Raising both counts leaves sector_now() where the move put it.
    if (before_a_move)
        bytes_at_move_ += bytes;
}

uint64_t play_position::sector_now() const
{
    return moved_to_ + (bytes_ - bytes_at_move_) / SECTOR_BYTES;
}

double play_position::heard_seconds(long queued_frames, int sample_rate) const
{
    double at = static_cast<double>(moved_to_) / SECTORS_PER_SECOND;
    if (sample_rate <= 0)
        return at;
    uint64_t queued = queued_frames > 0 ? static_cast<uint64_t>(queued_frames) : 0;
    // Held at zero, as the unsigned difference would wrap. With 44100 frames given and 11025
    // queued at 44100 Hz, 0.75 s is heard.
    uint64_t heard = frames_since_move_ > queued ? frames_since_move_ - queued : 0;
    return at + static_cast<double>(heard) / sample_rate;
}

std::string play_position::text() const
{
    char text[96];
    uint64_t sector = sector_now();
    std::snprintf(text, sizeof text, "sector %llu (%.2f s into the track)",
                  static_cast<unsigned long long>(sector),
                  static_cast<double>(sector) / SECTORS_PER_SECOND);
    return text;
}

}  // namespace cda_play
