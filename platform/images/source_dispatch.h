// Which reader a source goes to. Every build reads some the same way, before its own
// back-ends (libcdio's Nero reader and devices, the system's drives) see a source: cue
// sheets and cdrdao tables, a .bin through the sheet beside it, and the reasons for a
// folder, a FIFO, a sound file given as the source, or a file that is no image.
// Every `error` and `notes` pointer may be null (failure.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform {

// The image files every build reads, as the reasons that list what is read name them.
inline constexpr char IMAGE_FILES_READ[] =
    "cue sheets (.cue), cdrdao tables (.toc), a .bin beside its .cue";

enum class source_kind {
    sheet,  // read here: the drive, or a reason
    refused,  // no drive, the reason in *error
    nero,  // a regular file that may be a Nero image: the back-end's (*error says why it
           // is refused where it is not)
    device,  // a block or character device: the back-end's
};

// The drive for a source read here (kind sheet) in *drive, or the kind the back-end takes on.
source_kind dispatch_source(const std::string &source, std::shared_ptr<cd_drive> *drive,
                                  std::string *error, std::vector<std::string> *notes);

}  // namespace cda_platform
