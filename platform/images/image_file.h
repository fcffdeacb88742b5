// The files of a disc image (its sheet, the files the sheet names, the sheet beside a .bin)
// opened for reading only when they are regular files or links to them. A FIFO would block
// the open and a device or /dev/zero read without end, so anything else is refused at
// once, by name. Sizes and offsets are 64-bit on every build.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "unique_file.h"

namespace cda_platform {

struct image_file {
    unique_file stream;
    uint64_t size = 0;
    // The same for every name of one file (its device and inode, or its full name where
    // the system has no inodes): how the readers open each file once.
    std::string identity;
};

// Opens `path` into *file when it is a regular file. False, with a reason naming it otherwise: "no
// such file 'x'", "'x' is a folder", "'x' is a FIFO, not a regular file", "cannot read
// 'x': Permission denied" (the system's word).
// Without the name where !named, as look_at_file says it.
bool open_image_file(const std::string &path, image_file *file, std::string *error,
                     bool named = true);

enum class file_type { regular, absent, folder, device, other };

// What `path` is (a link followed), only looked at: nothing is opened. For all but a
// regular file *error says it as open_image_file does; without the name where !named
// ("a FIFO, not a regular file", "no such file", "cannot read it: ...").
file_type look_at_file(const std::string &path, std::string *error, bool named = true);

// Seeks the stream to byte `offset` from its start.
bool seek_file(std::FILE *stream, uint64_t offset);

}  // namespace cda_platform
