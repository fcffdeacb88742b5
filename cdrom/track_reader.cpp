#include "track_reader.h"

#include <cstring>

namespace {

// The C library's white space, without its locale: the host may have set one.
bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

uint32_t lba_of(const TRACK_DATA &entry)
{
    return lba_of_msf(entry.Address[1], entry.Address[2], entry.Address[3]);
}

}  // namespace

int32_t cda_track_number_of(const char *file_name)
{
    const char *dot = std::strrchr(file_name, '.');
    if (!dot || dot - file_name < 2)
        return 0;
    // Only the two characters before the dot are read, so at most two digits count.
    const char *p = dot - 2;
    while (p < dot && is_space(*p))
        ++p;
    bool negative = false;
    if (p < dot && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int32_t n = 0;
    for (; p < dot && is_digit(*p); ++p)
        n = n * 10 + (*p - '0');
    return negative ? -n : n;
}

cda_track_reader::~cda_track_reader()
{
    close_device();
}

void cda_track_reader::close_device()
{
    if (device_handle && device_handle != INVALID_HANDLE_VALUE)
        CloseHandle(device_handle);
    device_handle = nullptr;
}

void cda_track_reader::open(const char *file_name)
{
    char path[DEVICE_PATH_PREFIX_LENGTH + 3] = {};
    std::memcpy(path, DEVICE_PATH_PREFIX, DEVICE_PATH_PREFIX_LENGTH);
    std::strncpy(path + DEVICE_PATH_PREFIX_LENGTH, file_name, 2);

    track_number = cda_track_number_of(file_name);
    device_handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD returned = 0;
    DeviceIoControl(device_handle, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc, &returned,
                    nullptr);

    // Track n is entry n - FirstTrack, and the entry after it gives its end. A number the
    // table cannot hold is no track at all.
    int32_t first = toc.FirstTrack ? toc.FirstTrack : 1;
    int32_t index = track_number - first;
    if (track_number <= 0 || index < 0 || index + 1 >= MAXIMUM_NUMBER_TRACKS) {
        track_number = 0;
        return;
    }
    start_sector = lba_of(toc.TrackData[index]);
    end_sector = lba_of(toc.TrackData[index + 1]) - 1;
    current_sector = start_sector;
}

uint32_t cda_track_reader::read(void *buffer, uint32_t size)
{
    // Unsigned and wrapping on purpose: a position that a seek left before sector 0 reads
    // as a huge address and ends the track here.
    if (current_sector + END_GUARD_SECTORS > end_sector) {
        close_device();
        return 0;
    }
    // A position within 290 sectors of 2^32 passed the rule above only because its sum
    // wrapped (a seek to just before sector 0 sets one): nothing of the track lies there,
    // and the shortening below would ask for more than the buffer holds. One such position
    // is left to the device: a table without the track gives start 2^32 - 150 and end
    // 2^32 - 151 (-150 and -151 wrapped), and a reader there asks for its 0 sectors.
    if (current_sector >= 0u - END_GUARD_SECTORS && current_sector != end_sector + 1)
        return 0;
    if (!device_handle)
        return READ_FAILED;

    uint32_t n = size / SECTOR_BYTES;
    uint32_t sectors = current_sector + n > end_sector ? end_sector - current_sector + 1 : n;

    RAW_READ_INFO info{};
    info.DiskOffset.QuadPart = static_cast<uint32_t>(current_sector * DATA_SECTOR_BYTES);
    info.SectorCount = sectors;
    info.TrackMode = CDDA;
    DWORD returned = 0;
    if (!DeviceIoControl(device_handle, IOCTL_CDROM_RAW_READ, &info, sizeof info, buffer,
                         sectors * SECTOR_BYTES, &returned, nullptr))
        return READ_FAILED;
    current_sector += sectors;
    return returned;
}

int32_t cda_track_reader::duration_seconds() const
{
    uint32_t sectors = end_sector - start_sector + 1;
    return static_cast<int32_t>(sectors * SECTOR_BYTES) / static_cast<int32_t>(BYTES_PER_SECOND);
}
