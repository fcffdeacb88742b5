// A memory drive whose faults the fuzz input switches on one read at a time, and the table
// of contents, checks and operation loop the drive targets share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "fuzz_inputs.h"
#include "memory_drive.h"

namespace cda_fuzz {

// Up to a whole table of contents from the input; what the input lacks stays zero.
inline CDROM_TOC consume_toc(FuzzedDataProvider &in)
{
    CDROM_TOC toc;
    std::memset(&toc, 0, sizeof toc);
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof toc);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t *>(&toc));
    return toc;
}

// A drive whose next read fails or comes back short when the input says so.
class faulty_drive {
public:
    // The image is `pattern` repeated, or silence without one, made only where it is read.
    faulty_drive(const CDROM_TOC &toc, uint32_t image_sectors, std::vector<uint8_t> pattern = {})
        : drive_(std::make_shared<cda_platform::memory_drive>(toc, image_sectors,
                                                              source_of(std::move(pattern))))
    {
        state_ = std::make_shared<faults>();
        std::shared_ptr<faults> state = state_;
        drive_->fail_reads([state](uint64_t, const cda_platform::raw_read_args &) {
            bool fail = state->fail_next;
            state->fail_next = false;
            return fail;
        });
        drive_->short_transfers([state](uint32_t full) {
            if (!state->short_next)
                return full;
            state->short_next = false;
            return static_cast<uint32_t>(state->short_bytes % (uint64_t{full} + 1));
        });
    }

    const std::shared_ptr<cda_platform::memory_drive> &drive() const { return drive_; }
    void fail_next_read() { state_->fail_next = true; }
    void short_next_read(uint32_t bytes)
    {
        state_->short_next = true;
        state_->short_bytes = bytes;
    }

    // Every raw read since the last call must fit the buffer the device was given, and that
    // buffer the one the caller gave.
    void check_raw_reads(uint64_t caller_bytes)
    {
        for (const cda_platform::drive_call &call : drive_->calls()) {
            if (call.kind != cda_platform::drive_call::read_raw)
                continue;
            FUZZ_CHECK(call.raw.out_length <= caller_bytes);
            FUZZ_CHECK(uint64_t{call.raw.sector_count} * cda_platform::SECTOR_BYTES <=
                       call.raw.out_length);
        }
        drive_->clear_calls();
    }

private:
    static cda_platform::memory_drive::image_bytes source_of(std::vector<uint8_t> pattern)
    {
        return [pattern = std::move(pattern)](uint64_t offset, uint8_t *out, uint32_t bytes) {
            if (pattern.empty()) {
                std::memset(out, 0, bytes);
                return;
            }
            // One pattern's length from where the read starts in it, then doubling what is
            // filled, which keeps it a whole number of patterns until the last copy.
            size_t phase = static_cast<size_t>(offset % pattern.size());
            size_t filled = std::min<size_t>(pattern.size(), bytes);
            for (size_t i = 0; i < filled; ++i)
                out[i] = pattern[(phase + i) % pattern.size()];
            while (filled < bytes) {
                size_t n = std::min<size_t>(filled, bytes - filled);
                std::memcpy(out + filled, out, n);
                filled += n;
            }
        };
    }

    struct faults {
        bool fail_next = false;
        bool short_next = false;
        uint32_t short_bytes = 0;
    };
    std::shared_ptr<cda_platform::memory_drive> drive_;
    std::shared_ptr<faults> state_;
};

// Runs the operations the input asks for, at most `max` of them, while it has bytes: the
// drive's faults (fail_read, short_read and its byte count) here, any other by `run`.
template <typename Operation, typename Run>
void run_operations(FuzzedDataProvider &in, faulty_drive &drive, int max, Run run)
{
    for (int i = 0; i < max && in.remaining_bytes() > 0; ++i) {
        Operation op = in.ConsumeEnum<Operation>();
        if (op == Operation::fail_read)
            drive.fail_next_read();
        else if (op == Operation::short_read)
            drive.short_next_read(in.ConsumeIntegral<uint32_t>());
        else
            run(op);
    }
}

}  // namespace cda_fuzz
