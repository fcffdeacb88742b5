// open_drive outside Windows. Cue sheets, cdrdao tables and a .bin beside its sheet go to
// the project's own readers (source_dispatch.h), since libcdio reads the data of "x.cue" from
// "x.bin" whatever the sheet names, a cdrdao table's raw audio as little-endian, and any
// file a sheet names unchecked; CD devices and Nero images go to libcdio, a Nero image only
// once its chunks have passed check_nero_file. Its Windows twin: open_drive_win32.cpp.
#include "cdio_drive.h"
#include "source_dispatch.h"
#include "image_drive.h"
#include "nero_image.h"
#include "open_drive.h"
#include "sheet_text.h"

namespace cda_platform {

std::shared_ptr<cd_drive> open_drive(const std::string &source, std::string *error,
                                     std::vector<std::string> *notes)
{
    std::shared_ptr<cd_drive> drive;
    source_kind kind = dispatch_source(source, &drive, error, notes);
    if (kind == source_kind::sheet || kind == source_kind::refused)
        return drive;
    if (kind == source_kind::device)
        return open_cdio_device(source, error);
    std::string damage;
    std::vector<uint8_t> cd_text;
    switch (check_nero_file(source, &damage, &cd_text)) {
    case nero_image::absent:
        if (has_extension(source, ".nrg"))
            return image_failure(source,
                                 "not a Nero image: no Nero footer at its end "
                                 "(empty, cut short or not an image)",
                                 error);
        return nullptr;  // *error says why already
    case nero_image::damaged:
        return image_failure(source, damage, error);
    case nero_image::readable:
        break;
    }
    return open_cdio_nero_image(source, cd_text, error);
}

std::vector<std::string> system_cd_drives(std::string *error)
{
    return cdio_device_names(error);
}

}  // namespace cda_platform
