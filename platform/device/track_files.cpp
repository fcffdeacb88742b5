// The 44-byte files Windows shows for the audio tracks of the disc in a drive.
#include <cstring>

#include "ascii_case.h"
#include "device_layer.h"
#include "little_endian.h"

namespace cda_platform {

namespace {

bool is_drive_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Frame, second, minute, 0: how the track files write a count of frames.
void put_fsm(uint8_t *p, uint32_t frames)
{
    cd_msf msf = msf_of_frames(frames);
    p[0] = msf.frame;
    p[1] = msf.second;
    p[2] = msf.minute;
    p[3] = 0;
}

uint32_t disc_serial(const CDROM_TOC &toc)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(&toc);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < sizeof toc; i++)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

}  // namespace

bool parse_track_file_name(const char *path, char *letter, uint32_t *number)
{
    if (path == nullptr || std::strlen(path) != 14 || !is_drive_letter(path[0]) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/') || !same_ignoring_case({path + 3, 5}, "track") ||
        path[8] < '0' || path[8] > '9' || path[9] < '0' || path[9] > '9' ||
        !same_ignoring_case({path + 10, 4}, ".cda"))
        return false;
    *letter = path[0];
    *number = static_cast<uint32_t>((path[8] - '0') * 10 + (path[9] - '0'));
    return true;
}

bool track_file(const char *path, uint8_t out[44])
{
    char letter;
    uint32_t number;
    if (!parse_track_file_name(path, &letter, &number))
        return false;
    std::shared_ptr<cd_drive> drive = mounted(letter);
    CDROM_TOC toc;
    if (!drive || !drive->read_toc(&toc))
        return false;
    // The table may be anything a device returned: the entry after the last track (its
    // end) must lie within the table.
    if (toc.LastTrack < toc.FirstTrack ||
        toc.LastTrack - toc.FirstTrack + 1 >= MAXIMUM_NUMBER_TRACKS)
        return false;
    int count = toc.LastTrack - toc.FirstTrack + 1;
    for (int i = 0; i < count; i++) {
        const TRACK_DATA &entry = toc.TrackData[i];
        if (entry.TrackNumber != number)
            continue;
        uint32_t start = toc_entry_lba(entry);
        uint32_t end = toc_entry_lba(toc.TrackData[i + 1]);
        if (entry.Control & 0x4 || end <= start)
            return false;
        uint32_t length = end - start;
        std::memcpy(out, "RIFF", 4);
        put_le32(out + 4, 36);
        std::memcpy(out + 8, "CDDA", 4);
        std::memcpy(out + 12, "fmt ", 4);
        put_le32(out + 16, 24);
        put_le16(out + 20, 1);
        put_le16(out + 22, number);
        put_le32(out + 24, disc_serial(toc));
        put_le32(out + 28, start);
        put_le32(out + 32, length);
        put_fsm(out + 36, start + PREGAP_FRAMES);
        put_fsm(out + 40, length);
        return true;
    }
    return false;
}

}  // namespace cda_platform
