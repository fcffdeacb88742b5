// --verify, test and copy: a track read twice, the packets' CRCs compared, the packets that
// differ read again until two reads agree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "packet_record.h"
#include "track_player.h"

namespace cda_play {

// Reads of one packet, the test's and the copy's among them, until two agree.
constexpr int VERIFY_RETRIES = 5;

struct verify_result {
    uint32_t test_crc = 0;  // of the test read's bytes
    int retries = 0;  // packets read again, and copies made again
    std::vector<uint32_t> reread;  // the first sector of each packet read again
    bool recopied = false;  // the copy was wrong where the reads agreed: made again
};

// The test read (nothing written), then the copy: `job` as it is, its packets into *copy.
// False, with the reason, where a play fails or a packet's reads never agree.
bool test_and_copy(const track_job &job, int retries, packet_record *copy, verify_result *result,
                   std::FILE *out, std::FILE *err, std::string *error);

}  // namespace cda_play
