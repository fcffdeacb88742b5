/*
 * Connects drive letters to sources and turns the disc behind a letter into the player's track
 * list. Sources are opened and handed to the platform's mount table, which the later calls look
 * letters up in. Reading a disc goes through the same device calls a Windows program would make,
 * then checks the table and converts its entries. Finding a track file builds on that: it reads
 * the disc, matches the number in the name and confirms that the drive serves the file. One flag
 * is shared, set while mounting and asked for afterwards.
 */
#include "drives.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ascii_case.h"
#include "cd_da.h"
#include "cd_drive.h"
#include "device_layer.h"
#include "failure.h"
#include "quoted_text.h"

namespace cda_play {

using cda_platform::ascii_upper;
using cda_platform::fail;

#ifdef _WIN32
const char EXAMPLE_DEVICE[] = "\\\\.\\E:";
#else
const char EXAMPLE_DEVICE[] = "/dev/sr0";
#endif

namespace {

// The platform's own reason is preferred; the general message stands in where it gave none.
std::string source_error(const std::string &source, const std::string &reason)
{
    return reason.empty() ? "cannot open " + cda_platform::quoted_text(source) : reason;
}

// Written by mount_drives alone, so it describes the list last passed there and not a drive that
// the environment mounts later.
bool only_system_devices = false;

// Why a letter has no drive: the environment named a source that the platform could not
// open (`reason`, from the mount), or nothing mounted it at all.
std::string no_drive(char letter, const std::string &reason)
{
    std::string name = std::string("CDA_DRIVE_") + letter;
    const char *source = std::getenv(name.c_str());
    // A variable set to an empty string counts as not set and gets the advice on mounting instead.
    if (source && *source)
        return source_error(source, reason) + " (" + name + ")";
    return std::string("no drive ") + letter + ": (mount one with --drive " + letter +
           "=IMAGE or a device, --drive " + letter + "=" + EXAMPLE_DEVICE +
           ", or name the image or device itself)";
}

}  // namespace

bool only_system_devices_mounted()
{
    return only_system_devices;
}

// Stops at the first source that does not open; the drives mounted before it stay mounted.
bool mount_drives(const std::vector<drive_option> &drives, std::string *error,
                  std::vector<std::string> *notes)
{
    // An empty list gives false. Otherwise it starts true, and one source without the device
    // prefix, such as album.cue, clears it for good.
    only_system_devices = !drives.empty();
    for (const auto &d : drives) {
        if (d.source.compare(0, DEVICE_PATH_PREFIX_LENGTH, DEVICE_PATH_PREFIX) != 0)
            only_system_devices = false;
        std::string reason;
        auto drive = cda_platform::open_drive(d.source, &reason, notes);
        if (!drive)
            return fail(error, source_error(d.source, reason));
        cda_platform::mount(d.letter, std::move(drive));
    }
    return true;
}

bool read_disc(char letter, disc_contents *disc, std::string *error)
{
    letter = ascii_upper(letter);
    std::string reason;
    // This lookup may mount the drive from the environment, so it has to come before the open
    // below.
    if (!cda_platform::mounted(letter, &reason))
        return fail(error, no_drive(letter, reason));
    std::string path = std::string(DEVICE_PATH_PREFIX) + letter + ":";
    HANDLE device = cda_platform::create_file(path.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    if (device == INVALID_HANDLE_VALUE)
        return fail(error, std::string("cannot open the drive ") + letter + ":");
    CDROM_TOC toc;
    std::memset(&toc, 0, sizeof toc);
    uint32_t returned = 0;
    BOOL ok = cda_platform::device_io_control(device, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc,
                                              sizeof toc, &returned);
    // Closed before the result is looked at, so that no return below leaks the handle.
    cda_platform::close_handle(device);
    // The entry after the last track, the lead-out, must lie within the table, and track
    // numbers end at 99.
    if (!ok || toc.FirstTrack == 0 || toc.LastTrack < toc.FirstTrack ||
        toc.LastTrack >= MAXIMUM_NUMBER_TRACKS)
        return fail(error, std::string("cannot read the table of contents of the disc in ") +
                               letter + ":");
    // Nothing is written to *disc until the table has been accepted: a failed call leaves the
    // caller's contents as they were.
    disc->letter = letter;
    disc->tracks.clear();
    // The shared pointer keeps the drive alive while its text is fetched; without a drive the
    // names are empty.
    std::shared_ptr<cda_platform::cd_drive> drive = cda_platform::mounted(letter);
    disc->text = drive ? drive->text() : cda_platform::disc_text{};
    // Tracks 1 to 12 give 12 entries, 0 to 11, and the lead-out is entry 12.
    int count = toc.LastTrack - toc.FirstTrack + 1;
    // Track n is entry n - FirstTrack, as the module takes it. An entry of no sectors
    // stands for a number the disc skips (a sheet with tracks 1 and 3): no track.
    for (int i = 0; i < count; ++i) {
        disc_track t;
        t.number = toc.FirstTrack + i;
        t.start = cda_platform::toc_entry_lba(toc.TrackData[i]);
        // For the last track this is the lead-out, which the check above keeps inside the table.
        uint32_t end = cda_platform::toc_entry_lba(toc.TrackData[i + 1]);
        // Both are unsigned, so an end before the start would wrap to a huge length in the
        // subtraction below.
        if (end <= t.start)
            continue;
        t.sectors = end - t.start;
        t.data = (toc.TrackData[i].Control & 0x4) != 0;
        t.flags = toc.TrackData[i].Control & cda_platform::TOC_AUDIO_FLAGS;
        disc->tracks.push_back(t);
    }
    disc->leadout = cda_platform::toc_entry_lba(toc.TrackData[count]);
    return true;
}

bool find_track(const std::string &track_file, bool *on_drive, disc_track *track,
                std::string *error)
{
    // "d:\Track02.cda" gives 'D'. A path without a colon in second place gives 0, which fails the
    // range test like any other non-letter.
    char letter = track_file.size() >= 2 && track_file[1] == ':' ? ascii_upper(track_file[0]) : 0;
    *on_drive = letter >= 'A' && letter <= 'Z';
    if (!*on_drive)
        return true;
    disc_contents disc;
    if (!read_disc(letter, &disc, error))
        return false;
    uint32_t number = 0;
    char named = 0;
    // A name that does not parse as a track file falls through to the error at the end, as does a
    // number the disc lacks.
    if (cda_platform::parse_track_file_name(track_file.c_str(), &named, &number)) {
        for (const disc_track &t : disc.tracks) {
            if (t.number != static_cast<int>(number))
                continue;
            // A data track is in the list too, so it gets its own message rather than being called
            // absent.
            if (t.data)
                return fail(error, "track " + std::to_string(number) + " of " + letter +
                                       ": is a data track");
            uint8_t riff[44];
            // The table alone does not decide: the drive must also produce the track file. Its 44
            // bytes are not used here, just whether the call succeeded.
            if (!cda_platform::track_file(track_file.c_str(), riff))
                break;
            *track = t;
            return true;
        }
    }
    return fail(error, std::string("the disc in ") + letter + ": has no audio track file " +
                           cda_platform::quoted_text(track_file));
}

std::string flag_words(uint8_t flags, char separator)
{
    std::string words;
    // The order of this list is the order of the words, whatever the bits' values: pre-emphasis
    // and four-channel with ',' give "PRE,4CH". The separator goes in front of each word but the
    // first, so none trails.
    for (auto [bit, word] : {std::pair{cda_platform::TOC_PRE_EMPHASIS, "PRE"},
                             {cda_platform::TOC_COPY_PERMITTED, "DCP"},
                             {cda_platform::TOC_FOUR_CHANNEL, "4CH"}})
        if (flags & bit)
            words += (words.empty() ? "" : std::string(1, separator)) + word;
    return words;
}

std::string track_file_name(char letter, int number)
{
    char name[16];
    // The number is kept to two digits: 3 gives "Track03". The name is then 14 characters and a
    // NUL, which fits the 16 bytes.
    std::snprintf(name, sizeof name, "%c:\\Track%02d.cda", letter, number % 100);
    return name;
}

}  // namespace cda_play
