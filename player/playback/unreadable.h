// A scratch, as a player meets it: a packet whose read fails is asked again (the module
// asks the drive for the same sectors), and what still cannot be read after the retries
// becomes a span of silence, the play going on from the first whole second after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cda_play {

// Sectors [first, end) of a track, counted from its start, that were not read.
struct unreadable_span {
    uint32_t first = 0;
    uint32_t end = 0;
};

// "00:04.00-00:05.00": minutes, seconds and sectors into the track.
std::string span_text(const unreadable_span &span);

// The sector a play goes on from past a packet that failed at `sector`: the first whole
// second after the packet, where the module's seek can go.
uint32_t resume_sector(uint32_t sector, uint32_t packet_sectors);

class read_retries {
public:
    explicit read_retries(int retries) : retries_(retries) {}
    // A read at `sector` failed: whether to ask again. The count starts over at each sector.
    bool again(uint64_t sector);
    int retries() const { return retries_; }

    // Sectors [first, end) given up on; one that starts where the last ended adds to it.
    void give_up(uint32_t first, uint32_t end);
    // The span given up on last, while the play has not got past it: open() is false once
    // a read after it succeeded.
    bool open() const { return open_; }
    void close() { open_ = false; }
    const std::vector<unreadable_span> &spans() const { return spans_; }

private:
    int retries_;
    int tries_ = 0;
    uint64_t failing_ = ~uint64_t{0};
    bool open_ = false;
    std::vector<unreadable_span> spans_;
};

}  // namespace cda_play
