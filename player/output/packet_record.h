// What a rip read: the CRC-32 of every byte the module delivered and of each packet, so that
// a log can give the track's CRC and a second read can be compared packet by packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sink.h"

namespace cda_play {

// zlib's CRC-32 (the one a rip log's "copy CRC" is), continued from `crc` (0 to start).
uint32_t crc32_of(uint32_t crc, const uint8_t *bytes, size_t size);

struct packet_record {
    struct packet {
        uint64_t offset = 0;  // of its first byte in the track's delivered bytes
        uint32_t size = 0;
        uint32_t crc = 0;
    };
    std::vector<packet> packets;
    uint32_t crc = 0;  // of every byte delivered
    uint64_t bytes = 0;
};

// The sink that fills a packet_record from the packets' bytes; it writes nothing.
class record_sink : public sink {
public:
    explicit record_sink(packet_record *record) : record_(record) { *record_ = {}; }
    bool takes_packets() const override { return true; }
    bool write_packet(const uint8_t *bytes, size_t size, std::string *error) override;

private:
    packet_record *record_;
};

}  // namespace cda_play
