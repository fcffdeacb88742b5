// The audio of one file of a disc image, as CD samples. A sample here is what cdrdao calls
// one: 1/44,100 s, a 16-bit little-endian value for each of the two channels, 588 to a
// sector (not abi/cd_da.h's frame, which is a sector, 1/75 s). Raw files are read with
// stdio; WAVE, AIFF and FLAC files through libsndfile where the build has it.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cd_da.h"
#include "image_file.h"

namespace cda_platform {

constexpr uint32_t SAMPLE_BYTES = SECTOR_BYTES / SECTOR_SAMPLES;

class image_source {
public:
    virtual ~image_source() = default;
    // The samples the file held when it was opened.
    virtual uint64_t samples() const = 0;
    // `count` samples from `first` into out (count * 4 bytes), in CD byte order: false when
    // the file no longer holds them or cannot be read.
    virtual bool read(uint64_t first, uint64_t count, uint8_t *out) = 0;
};

// Raw samples of an opened file (open_image_file) from byte `offset` on, little-endian or,
// where big_endian, swapped from big-endian. A trailing part of a sample is not audio. None,
// with a reason naming `path`, when the file holds less than `offset` bytes.
std::unique_ptr<image_source> open_raw_source(image_file file, const std::string &path,
                                              uint64_t offset, bool big_endian, std::string *error);

// An opened file whose header says what it holds (WAVE, AIFF, FLAC): only 16-bit 44,100 Hz
// stereo PCM. None, with a reason, for anything else or where the build cannot read such
// files.
std::unique_ptr<image_source> open_sound_file(image_file file, const std::string &path,
                                              std::string *error);

}  // namespace cda_platform
