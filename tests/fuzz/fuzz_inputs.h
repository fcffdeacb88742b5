// How the drive targets decode their input, in one place, so that the seed writer lays its
// seeds out as the targets read them. Byte strings come from the input's front and numbers
// from its back, as FuzzedDataProvider takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cd_drive.h"

namespace cda_fuzz {

constexpr uint32_t MAX_IMAGE_SECTORS = 2000;

// fuzz_track_reader: name length, name, table of contents, whether the table request
// fails, image sectors, then operations.
namespace reader_input {
constexpr size_t MAX_NAME_BYTES = 64;
constexpr uint32_t MAX_READ_BYTES = 21 * cda_platform::SECTOR_BYTES - 1;
constexpr int MAX_OPERATIONS = 64;
// Taken with ConsumeEnum, which needs kMaxValue.
enum class operation { read, seek, duration, fail_read, short_read, kMaxValue = short_read };
}  // namespace reader_input

// fuzz_demux: table of contents, image pattern length, the pattern (the image repeats it,
// so that one holding a DTS header makes a DTS track), image sectors, track number, whether
// the host probes for the format, then operations.
namespace demux_input {
constexpr size_t MAX_PATTERN_BYTES = 64;
constexpr int MAX_TRACK = 99;
constexpr int MAX_OPERATIONS = 48;
enum class operation {
    read_packet,
    read_seek,
    seek_frame,
    fail_read,
    short_read,
    fail_packet,
    eject,
    kMaxValue = eject
};
}  // namespace demux_input

}  // namespace cda_fuzz
