#include "play_position.h"

#include <cstdio>

#include "cd_da.h"

namespace cda_play {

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
