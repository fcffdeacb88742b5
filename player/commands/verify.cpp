/*
 * Rips a track twice and lets the copy's files appear under their names once both reads tell the
 * same story. The two plays leave a CRC for each packet; packets whose CRCs differ are read
 * straight from the drive until some CRC turns up a second time, and that one becomes the packet's
 * agreed value. If the copy holds anything else, the whole track is copied again and measured
 * against the agreed values. The finished outputs wait unpublished through all of this, so
 * publishing has to remain the last step.
 */
#include "verify.h"

#include <algorithm>

#include "cd_da.h"
#include "failure.h"
#include "sector_reads.h"

namespace cda_play {

namespace {

// Both ends are included: 10 sectors from 1000 give "sectors 1000 to 1009". The size is in bytes
// and has to cover at least one whole sector.
std::string sectors_text(uint32_t lba, uint32_t size)
{
    uint32_t count = size / SECTOR_BYTES;
    return "sectors " + std::to_string(lba) + " to " + std::to_string(lba + count - 1);
}

// The packet read until a read gives bytes another read gave: that CRC into *agreed.
bool agree_on(sector_reader &reader, uint32_t lba, const packet_record::packet &packet,
              std::vector<uint32_t> crcs, int retries, verify_result *result, uint32_t *agreed,
              std::string *error)
{
    // The CRC list came in by value, so it grows here without touching the caller's. It starts
    // with the test's and the copy's, which differ. With A and B given, reads of C and then B
    // settle on B; reads of C and C settle on C, which neither play delivered.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < retries; i++) {
        result->retries++;
        // A failed read ends the search at once; the retries count differing results, not read
        // errors.
        if (!reader.read(lba, packet.size / SECTOR_BYTES, &bytes, error))
            return false;
        uint32_t crc = crc32_of(0, bytes.data(), bytes.size());
        if (std::find(crcs.begin(), crcs.end(), crc) != crcs.end()) {
            *agreed = crc;
            return true;
        }
        crcs.push_back(crc);
    }
    return cda_platform::fail(error, "the reads of " + sectors_text(lba, packet.size) +
                                         " never agreed (" + std::to_string(crcs.size()) +
                                         " reads, each different)");
}

}  // namespace

// Each return of false before the publishing loop leaves the copy's sinks unpublished in `held`,
// which is destroyed on the way out. *result is reset first and filled as the work goes on, so
// after a failure it tells how far the work came.
bool test_and_copy(const track_job &job, int retries, packet_record *copy, verify_result *result,
                   std::FILE *out, std::FILE *err, std::string *error)
{
    *result = {};
    packet_record test;
    track_job test_job = job;
    // The test play drops the outputs the job asked for and keeps its tags alone; its packets go
    // to a local record.
    test_job.outputs = output_request{};
    test_job.outputs.tags = job.outputs.tags;
    test_job.outputs.record = &test;
    test_job.progress_label = job.progress_label + " (test)";
    if (!play_track(test_job, out, err, error))
        return false;
    result->test_crc = test.crc;
    // The copy's files stay unpublished until its reads are known to agree: a track that
    // fails leaves its targets as they were.
    std::vector<std::unique_ptr<sink>> held;
    track_job copy_job = job;
    copy_job.outputs.record = copy;
    copy_job.unpublished = &held;
    if (!play_track(copy_job, out, err, error))
        return false;
    // The loop below indexes both packet lists with one counter, so their lengths must match
    // before it starts.
    if (test.packets.size() != copy->packets.size() || test.bytes != copy->bytes)
        return cda_platform::fail(error, "the test read delivered " + std::to_string(test.bytes) +
                                             " bytes, the copy " + std::to_string(copy->bytes));
    // What each packet is, once two reads agree on it.
    std::vector<uint32_t> agreed(copy->packets.size());
    bool copy_right = true;
    sector_reader reader(job.track_file.empty() ? 0 : job.track_file[0]);
    for (size_t i = 0; i < copy->packets.size(); i++) {
        const packet_record::packet &packet = copy->packets[i];
        agreed[i] = packet.crc;
        if (test.packets[i].crc == packet.crc)
            continue;
        // Packet offsets count bytes from where the track starts: an offset of 20 sectors' bytes
        // in a track at sector 1000 gives 1020.
        uint32_t lba = job.track.start + static_cast<uint32_t>(packet.offset / SECTOR_BYTES);
        // Noted before the reads, so a packet that never agrees is listed as well.
        result->reread.push_back(lba);
        if (!agree_on(reader, lba, packet, {test.packets[i].crc, packet.crc}, retries, result,
                      &agreed[i], error))
            return false;
        // One wrong packet is enough to make the copy wrong, and later good ones cannot undo that.
        // The loop still goes on, since a new copy is checked against the agreed CRC of every
        // packet.
        copy_right = copy_right && agreed[i] == packet.crc;
    }
    // The file holds the copy: where the reads agreed on other bytes, it is made again
    // until it holds them.
    for (int i = 0; !copy_right && i < retries; i++) {
        result->retries++;
        result->recopied = true;
        // The rejected copy's sinks are dropped before the next play adds its own; otherwise both
        // sets would be published below.
        held.clear();
        if (!play_track(copy_job, out, err, error))
            return false;
        // The count is compared first, which keeps the index in range when a new copy delivers
        // fewer packets than the first.
        copy_right = copy->packets.size() == agreed.size();
        for (size_t k = 0; copy_right && k < agreed.size(); k++)
            copy_right = copy->packets[k].crc == agreed[k];
    }
    if (!copy_right)
        return cda_platform::fail(error, "no copy of the track held what the reads agreed on (" +
                                             std::to_string(retries) + " copies)");
    for (auto &s : held)
        if (!s->publish(error))
            return false;
    return true;
}

}  // namespace cda_play
