/*
 * Mounts sources under their drive letters and checks that a track path can be served from them.
 * mount_drives() has to come first, because check_track_drive() asks the platform what is mounted.
 * Both word a failed opening through source_error(), and mounting also sets a process-wide flag
 * that is not cleared here.
 */
#include "drives.h"

#include <cstdlib>

#include "device_table.h"

namespace cda_play {

namespace {

std::string source_error(const std::string &source, const std::string &reason)
{
    return reason.empty() ? "cannot open '" + source + "'" : reason;
}

bool system_device = false;

}  // namespace

bool system_device_mounted()
{
    return system_device;
}

bool mount_drives(const std::vector<drive_option> &drives, std::string *error)
{
    // Stops at the first source that fails; the drives mounted before it stay mounted.
    for (const auto &d : drives) {
        if (d.source.compare(0, 4, "\\\\.\\") == 0)
            system_device = true;
        std::string reason;
        auto drive = cda_platform::open_source(d.source, &reason);
        if (!drive) {
            *error = source_error(d.source, reason);
            return false;
        }
        cda_platform::mount(d.letter, std::move(drive));
    }
    return true;
}

bool check_track_drive(const std::string &track_file, std::string *error)
{
    // "d:\Track02.cda" gives 'D'. "Track02.cda" has no colon in second place, gives 0 and passes
    // below as an ordinary file.
    char letter = track_file.size() >= 2 && track_file[1] == ':' ? track_file[0] : 0;
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return true;
    std::string drive = std::string(1, letter) + ":";
    if (!cda_platform::mounted(letter)) {
        // The environment named a source that the platform could not open: say why.
        const char *source = std::getenv(("CDA_DRIVE_" + std::string(1, letter)).c_str());
        if (source && *source) {
            std::string reason;
            // Opened again only to get the reason; the result is dropped.
            cda_platform::open_source(source, &reason);
            *error = source_error(source, reason) + " (CDA_DRIVE_" + letter + ")";
        } else {
            *error = "no drive " + drive + " (mount one with --drive " + letter + "=IMAGE)";
        }
        return false;
    }
    // The call needs somewhere to put the header, but only its result counts here.
    uint8_t riff[44];
    if (!cda_platform::track_file(track_file.c_str(), riff)) {
        *error = "the disc in " + drive + " has no audio track file '" + track_file + "'";
        return false;
    }
    return true;
}

}  // namespace cda_play
