// A track opened through the host on a drive with any table of contents, then read, seeked
// to any time and closed while the drive fails: nothing leaks and every handle is closed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cda_demux.h"
#include "device_layer.h"
#include "faulty_drive.h"
#include "host_test_hooks.h"
#include "track_path.h"

namespace {

using namespace cda_fuzz::demux_input;

// Reads one packet and frees it, so the live allocation count must end where it began whether the
// read succeeds, fails or comes back short. The packet starts zeroed, so on failure a non-null
// data pointer can only have been set during the call.
void read_packet_once(AVFormatContext *ic, cda_fuzz::faulty_drive &drive)
{
    long live = host_live_allocations();
    AVPacket pkt{};
    int ret = av_read_packet(ic, &pkt);
    drive.check_raw_reads(PACKET_BYTES);
    if (ret >= 0) {
        // An empty packet counts as a failure here: success means at least one byte and at most
        // PACKET_BYTES.
        FUZZ_CHECK(ret == pkt.size && pkt.size > 0 && pkt.size <= static_cast<int>(PACKET_BYTES));
        FUZZ_CHECK(pkt.data != nullptr && pkt.stream_index == 0);
        FUZZ_CHECK(pkt.destruct != nullptr);
        pkt.destruct(&pkt);
    } else {
        // The library keeps a packet that failed: the module must have released it.
        FUZZ_CHECK(pkt.data == nullptr);
    }
    FUZZ_CHECK(host_live_allocations() == live);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_register_input_format(&cda_demuxer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // These values must be taken in the order fuzz_inputs.h gives, or the seeds decode into
    // something else.
    CDROM_TOC toc = cda_fuzz::consume_toc(in);
    size_t pattern_bytes = in.ConsumeIntegralInRange<size_t>(0, MAX_PATTERN_BYTES);
    std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(pattern_bytes);
    uint32_t image_sectors = in.ConsumeIntegralInRange<uint32_t>(0, cda_fuzz::MAX_IMAGE_SECTORS);
    int track = in.ConsumeIntegralInRange<int>(0, MAX_TRACK);
    bool by_probe = in.ConsumeBool();

    cda_fuzz::faulty_drive drive(toc, image_sectors, pattern);
    cda_platform::mount('D', drive.drive());
    host_fail_packet_allocations(0);
    // Taken before the open, so that whatever a failed open leaves behind shows in the comparison
    // at the end.
    long live_at_start = host_live_allocations();

    std::string name = cda_test::track_path(track);
    AVFormatContext *ic = nullptr;
    int err = av_open_input_file(&ic, name.c_str(), by_probe ? nullptr : &cda_demuxer, 0, nullptr);
    // This also clears the call log, so the opening's reads are not held to the PACKET_BYTES limit
    // later.
    drive.check_raw_reads(PROBE_BYTES);
    if (err < 0) {
        FUZZ_CHECK(ic == nullptr);
    } else {
        FUZZ_CHECK(ic != nullptr && ic->nb_streams == 1);
        // A read fault stays armed until a raw read uses it up, so it can strike several
        // operations later.
        cda_fuzz::run_operations<operation>(in, drive, MAX_OPERATIONS, [&](operation op) {
            switch (op) {
            case operation::read_packet:
                read_packet_once(ic, drive);
                break;
            case operation::read_seek:
                // Straight into the module with any timestamp, without the host's seek code in
                // between.
                cda_demuxer.read_seek(ic, 0, in.ConsumeIntegral<int64_t>(), 0);
                break;
            case operation::seek_frame:
                av_seek_frame(ic, -1, in.ConsumeIntegral<int64_t>(), 0);
                break;
            case operation::fail_packet:
                host_fail_packet_allocations(1);
                break;
            case operation::eject:
                drive.drive()->eject();
                break;
            default:  // the drive's faults
                break;
            }
        });
        av_close_input_file(ic);
    }
    // A fail_packet with no read after it would otherwise stay armed into the next input.
    host_fail_packet_allocations(0);

    cda_platform::unmount_all();
    FUZZ_CHECK(host_live_allocations() == live_at_start);
    FUZZ_CHECK(cda_platform::open_handle_count() == 0);
    // The local drive still shares ownership after the unmount, so its counters can be read here.
    FUZZ_CHECK(drive.drive()->open_handles() == 0);
    FUZZ_CHECK(drive.drive()->closes() <= 2);
    return 0;
}
