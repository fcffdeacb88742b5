// The device layer's public header: the drive letters, the handles and the track files
// that the Win32 device calls are served from, and the drives a source opens
// (open_drive.h). Thread-safe. Outside Windows the entry points CreateFileA,
// DeviceIoControl and CloseHandle forward here (win32_calls_posix.cpp); on Windows a host
// may route a module's imports here (windows/, a simulated drive). drive_letters.cpp
// mounts, device_handles.cpp opens and closes, device_control.cpp answers the requests,
// track_files.cpp makes the track files.
// Every `error` and `notes` pointer may be null (failure.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "open_drive.h"

namespace cda_platform {

// Mounts a drive as letter L (A to Z, either case); a later mount of the same letter
// replaces it. Handles already open stay with the drive they were opened on.
void mount(char letter, std::shared_ptr<cd_drive> drive);
void unmount(char letter);
void unmount_all();
// The drive under a letter, or none. A letter nobody mounted from code is mounted on first
// use from the environment: CDA_DRIVE_D=/path/to/disc.cue serves that source as D:. When
// that source cannot be opened (open_drive), *error says why (empty when the letter names
// no source).
std::shared_ptr<cd_drive> mounted(char letter, std::string *error = nullptr);

// The Win32 semantics, for the entry points.
HANDLE create_file(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation,
                   uint32_t flags);
BOOL device_io_control(HANDLE handle, uint32_t code, void *in, uint32_t in_size, void *out,
                       uint32_t out_size, uint32_t *bytes_returned);
BOOL close_handle(HANDLE handle);
// Handles that create_file gave and close_handle has not taken back.
int open_handle_count();

// The 44-byte RIFF "CDDA" file that Windows shows as "X:\TrackNN.cda" for each audio track
// of the disc in a mounted drive. False when the path names no such track.
bool track_file(const char *path, uint8_t out[44]);

// The drive letter (as written) and track number of a track file's name, "D:\Track02.cda"
// or "d:/track02.CDA", into *letter and *number; false for any other name.
bool parse_track_file_name(const char *path, char *letter, uint32_t *number);

}  // namespace cda_platform
