/*
 * Turns the parsed operand into an entry of o->drives and a letter in o->drive. A default drive is
 * looked up first and becomes o->source; that source, found or typed, then goes under a free
 * letter. It works on what parse_options left behind, so it must run after it.
 */
#include "operand.h"

#include <cstdlib>

#include "ascii_case.h"
#include "device_layer.h"
#include "drives.h"
#include "failure.h"

namespace cda_play {

namespace {

// Whether --drive or the environment (CDA_DRIVE_L) gives the letter a source.
bool letter_taken(const play_options &o, char letter)
{
    for (const drive_option &d : o.drives)
        if (d.letter == letter)
            return true;
    // A variable set to the empty string counts as unset, so its letter stays free.
    const char *named = std::getenv((std::string("CDA_DRIVE_") + letter).c_str());
    return named && *named;
}

// The letter a track file or a drive operand begins with, else 0.
char operand_letter(const std::string &operand)
{
    char letter =
        operand.size() >= 2 && operand[1] == ':' ? cda_platform::ascii_upper(operand[0]) : 0;
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

}  // namespace

bool mount_operand(play_options *o, std::string *error)
{
#ifdef _WIN32
    // "E:" or "E:\Track01.cda" with nothing mounted there: the system's own drive E:.
    char named = operand_letter(o->track_or_drive);
    if (o->source.empty() && !o->default_drive && named && !letter_taken(*o, named))
        o->drives.push_back({named, std::string(DEVICE_PATH_PREFIX) + named + ":"});
#else
    (void)operand_letter;
#endif
    if (o->default_drive) {
        std::string why;
        std::vector<std::string> found = cda_platform::system_cd_drives(&why);
        // An empty list with a reason is a failed search; without one, there is simply no drive.
        if (found.empty() && !why.empty())
            return cda_platform::fail(error, "cannot look for a CD drive: " + why);
        if (found.empty())
            return cda_platform::fail(
                error, std::string("no CD drive found: name a disc image or a device, such as "
                                   "'cda-play album.cue' or 'cda-play ") +
                           EXAMPLE_DEVICE + "'");
        o->source = found.front();
    }
    if (o->source.empty())
        return true;
    char letter = 'D';
    // With D: given by --drive and E: by CDA_DRIVE_E, this stops at F:.
    while (letter <= 'Z' && letter_taken(*o, letter))
        ++letter;
    if (letter > 'Z')
        return cda_platform::fail(
            error, "every drive letter from D: to Z: is taken: cannot mount " + o->source);
    o->drives.push_back({letter, o->source});
    o->drive = letter;
    // Only a default drive leaves this empty; a typed image path stays, and o->drive carries its
    // letter.
    if (o->track_or_drive.empty())
        o->track_or_drive = std::string(1, letter) + ":";
    return true;
}

}  // namespace cda_play
