// The drives cda-play serves track files from, and their discs as the module sees them.
#pragma once

#include <string>
#include <vector>

#include "disc.h"

namespace cda_play {

// A device as the messages that suggest --drive name one: "/dev/sr0", on Windows "\\.\E:".
extern const char EXAMPLE_DEVICE[];

// A source to mount under a letter, as --drive L=SOURCE names it.
struct drive_option {
    char letter;  // 'A' to 'Z'
    std::string source;
};

// Opens each source and mounts it under its letter. What the device layer found worth
// telling of a source that opened (a file read in place of a missing one) goes to *notes.
bool mount_drives(const std::vector<drive_option> &drives, std::string *error,
                  std::vector<std::string> *notes = nullptr);

// Whether every source mounted is a device of the system ("\\.\D:", Windows): the module
// then reaches them through its own imports, which stay as they shipped. Beside an image,
// the device layer serves both, a system device through the system's own calls.
bool only_system_devices_mounted();

// The table of contents of the disc in a mounted drive, read as the module reads it:
// CreateFileA on "\\.\D:" and IOCTL_CDROM_READ_TOC. Mounts a drive from the environment
// (CDA_DRIVE_D) as the device calls do, and says why when it cannot.
bool read_disc(char letter, disc_contents *disc, std::string *error);

// For a track path that begins with a drive letter ("D:\Track02.cda"): the drive is
// mounted and its disc has that audio track, which *track describes. For any other path
// *on_drive is false and the call succeeds: the host opens such a file as it is.
bool find_track(const std::string &track_file, bool *on_drive, disc_track *track,
                std::string *error);

// "D:\TrackNN.cda"
std::string track_file_name(char letter, int number);

}  // namespace cda_play
