// CD devices and Nero images through libcdio, outside Windows. open_drive_posix.cpp sends
// only a device, or a Nero image whose chunks have passed check_nero_file, here: libcdio's
// image drivers would read a sheet's files unchecked (a FIFO, /dev/zero) and trust every
// offset in a Nero image. Every `error` pointer may be null (failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// A disc's table of contents: the first track's number, its tracks, the lead-out.
struct disc_table {
    uint8_t first = 0;
    std::vector<track_layout> tracks;
    uint32_t leadout = 0;
};

// The table a drive's answer of `size` bytes to READ TOC format 0 (addresses as LBAs)
// gives: false where it is damaged (numbers out of turn, addresses going back, fewer
// descriptors than its tracks need, a length past what it holds).
bool read_toc_answer(const uint8_t *answer, size_t size, disc_table *table);

// The CD devices libcdio's own scan of the system finds, in its order: none, with the
// reason, where libcdio cannot be loaded.
std::vector<std::string> cdio_device_names(std::string *error);

// The drive of a CD device such as /dev/sr0: none, with a reason, when it is no CD drive,
// cannot be opened or has no table of contents. Its CD-Text is read once, here.
std::shared_ptr<cd_drive> open_cdio_device(const std::string &device, std::string *error);

// The drive of a Nero image whose chunks have passed check_nero_file, with the packs of its
// CDTX chunk (none where it has none) for its CD-Text.
std::shared_ptr<cd_drive> open_cdio_nero_image(const std::string &path,
                                               const std::vector<uint8_t> &cd_text,
                                               std::string *error);

}  // namespace cda_platform
