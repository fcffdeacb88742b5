/*
 * Sorts a source by its type on disk first and its extension second, and the order of the tests
 * decides the outcome. Folders and absent names are refused before a sheet is opened, and devices
 * are passed on before the remaining names are looked at. A .bin is opened through its sheet, and
 * a regular file that nothing here claims is left to the back-end.
 */
#include "source_dispatch.h"

#include "bin_cue_drive.h"
#include "image_drive.h"
#include "image_file.h"
#include "quoted_text.h"
#include "sheet_text.h"
#include "cdrdao_drive.h"

namespace cda_platform {

namespace {

const std::string WHAT_IS_READ =
    std::string(IMAGE_FILES_READ) + ", Nero images (.nrg) and CD devices are read";

// Goes by the name alone and serves only to pick a more helpful refusal.
bool is_sound_file_name(const std::string &path)
{
    for (const char *extension : {".wav", ".wave", ".flac", ".aif", ".aiff", ".mp3", ".ogg"})
        if (has_extension(path, extension))
            return true;
    return false;
}

}  // namespace

source_kind dispatch_source(const std::string &source, std::shared_ptr<cd_drive> *drive,
                                  std::string *error, std::vector<std::string> *notes)
{
    auto refuse = [&](const std::string &reason) {
        image_failure(source, reason, error);
        return source_kind::refused;
    };
    std::string what;
    file_type type = look_at_file(source, &what, false);
    if (type == file_type::folder)
        return refuse("a folder (" + WHAT_IS_READ + ")");
    if (type == file_type::absent)
        return refuse("no such file");
    if (has_extension(source, ".cue") || has_extension(source, ".toc")) {
        *drive = has_extension(source, ".cue") ? open_bin_cue(source, error, notes)
                                               : open_cdrdao_toc(source, error, notes);
        // A null drive means the sheet's reader failed.
        return *drive ? source_kind::sheet : source_kind::refused;
    }
    if (type == file_type::device)
        return source_kind::device;
    if (type != file_type::regular)
        return refuse(what);
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    if (has_extension(source, ".bin")) {
        // The sheet named like it, as written or without case.
        std::string base = source.substr(source.find_last_of("/\\") + 1);
        // The extension test above guarantees the four characters cut here: "rips/Disc.BIN" gives
        // "Disc", and "Disc.cue" is looked for.
        base = base.substr(0, base.size() - 4);
        file_finder finder(source);
        file_finder::found sheet = finder.beside_sheet(base + ".cue");
        if (!sheet.exists)
            return refuse("raw sectors without a cue sheet: no " + quoted_text(base + ".cue") +
                          " beside it (give the sheet, which says where the tracks start)");
        *drive = open_bin_cue(sheet.path, error, notes);
        return *drive ? source_kind::sheet : source_kind::refused;
    }
    if (is_sound_file_name(source))
        return refuse("a sound file, not a disc image: give the cue sheet that names it");
    // Not through refuse(): the reason is set in advance, but the kind still lets the back-end try
    // the file.
    image_failure(source, "not a disc image (" + WHAT_IS_READ + ")", error);
    return source_kind::nero;
}

}  // namespace cda_platform
