#include "unreadable.h"

#include "cd_da.h"

namespace cda_play {

std::string span_text(const unreadable_span &span)
{
    return std::string(msf_text(span.first, '.').text) + "-" + msf_text(span.end, '.').text;
}

uint32_t resume_sector(uint32_t sector, uint32_t packet_sectors)
{
    uint32_t after = sector + packet_sectors;
    return (after + SECTORS_PER_SECOND - 1) / SECTORS_PER_SECOND * SECTORS_PER_SECOND;
}

bool read_retries::again(uint64_t sector)
{
    if (sector != failing_) {
        failing_ = sector;
        tries_ = 0;
    }
    return tries_++ < retries_;
}

void read_retries::give_up(uint32_t first, uint32_t end)
{
    if (open_ && !spans_.empty() && spans_.back().end == first)
        spans_.back().end = end;
    else
        spans_.push_back({first, end});
    open_ = true;
}

}  // namespace cda_play
