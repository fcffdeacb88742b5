// A disc laid out from the files of an image and from generated silence: what the cue
// sheet and cdrdao readers build. The layout counts in samples; every track starts on a
// sector.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "image_source.h"

namespace cda_platform {

class image_layout {
public:
    // The index of the source, for append(); `path` is the file it reads.
    size_t add_source(std::unique_ptr<image_source> source, const std::string &path);
    // A file the disc is made of, for the drive's files(): each source's, and a data file
    // whose sectors only take their place.
    void add_file(const std::string &path);
    image_source &source(size_t index) { return *sources_[index]; }
    // Samples [first, first + count) of a source, next on the disc.
    void append(size_t source, uint64_t first, uint64_t count);
    void append_silence(uint64_t count);
    // Samples whose reads fail: a data track whose sectors the image does not hold raw.
    void append_unreadable(uint64_t count);
    // Silence up to the next sector boundary, as a writer pads the end of a file or track.
    void pad_to_sector();
    uint64_t samples() const { return samples_; }

    struct extent {
        uint64_t start;  // on the disc, in samples
        uint64_t count;
        size_t source;  // SILENCE or UNREADABLE for none
        uint64_t first;  // in the source
    };
    static constexpr size_t SILENCE = ~size_t{0};
    static constexpr size_t UNREADABLE = ~size_t{0} - 1;

private:
    friend class image_drive;
    std::vector<std::unique_ptr<image_source>> sources_;
    std::vector<std::string> files_;  // each once
    std::vector<extent> extents_;
    uint64_t samples_ = 0;
};

// The files of an image as sources of a layout, each opened once however many times a
// sheet names it (by any name or link): a sheet of thousands of lines naming one file
// holds one open file.
class image_parts {
public:
    explicit image_parts(image_layout &layout) : layout_(layout) {}

    // The layout's source of the raw samples of `path` that start at byte `phase` (0 to 3)
    // of the file, big-endian or little-endian. False, with a reason naming the file, when
    // it is not a regular file or cannot be read.
    bool raw(const std::string &path, uint32_t phase, bool big_endian, size_t *index,
             std::string *error);
    // The same for a WAVE, AIFF or FLAC file.
    bool sound(const std::string &path, size_t *index, std::string *error);

private:
    bool open(const std::string &path, const std::string &kind, size_t *index, image_file *file,
              std::string *error);

    image_layout &layout_;
    std::map<std::string, size_t> opened_;  // identity and kind: the layout's source
};

// The size of `path` when it is a regular file, as open_image_file tells it: for a data
// track, whose sectors only take their place.
bool image_file_size(const std::string &path, uint64_t *size, std::string *error);

// The disc of a layout that fills whole sectors; tracks as make_toc takes them. A layout
// longer than a disc's 99 minutes is refused as image_failure refuses `source`. The drive's
// files() are `source`, the sheet, and those of the layout's sources; its text() is `text`.
std::shared_ptr<cd_drive> make_image_drive(const std::string &source, image_layout layout,
                                           uint8_t first_track,
                                           const std::vector<track_layout> &tracks,
                                           std::string *error, disc_text text = {});

// The notes a reader found in `sheet` (each "line N: ..."), added to *notes (when given)
// with the sheet's name before each, once the drive opened.
void add_notes(const std::string &sheet, const std::shared_ptr<cd_drive> &drive,
               const std::vector<std::string> &found, std::vector<std::string> *notes);

// "cannot open disc image or device 'SOURCE': REASON", and no drive.
std::shared_ptr<cd_drive> image_failure(const std::string &source, const std::string &reason,
                                        std::string *error);

}  // namespace cda_platform
