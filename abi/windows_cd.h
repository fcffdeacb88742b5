// The Windows device interface the track reader speaks to: on Windows the SDK's own
// declarations, elsewhere ours, served by the platform layer.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#include <ntddcdrm.h>
#else
#include <cstdint>

using BOOL = int;
using UCHAR = unsigned char;
using DWORD = uint32_t;
using ULONG = uint32_t;
using LPDWORD = DWORD *;
using LPCSTR = const char *;
using LPVOID = void *;
using HANDLE = void *;
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// A failed CreateFileA returns this value, all bits set and not null, so a null test would miss
// the failure.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD IOCTL_CDROM_READ_TOC = 0x24000;
constexpr DWORD IOCTL_CDROM_RAW_READ = 0x2403E;
// Room for 99 tracks, the most a disc can hold, and the lead-out's entry.
constexpr int MAXIMUM_NUMBER_TRACKS = 100;

struct TRACK_DATA {
    UCHAR Reserved;
    // The low four bits come first: a byte of 0x14 reads as Control 4 and Adr 1.
    UCHAR Control : 4;
    UCHAR Adr : 4;
    UCHAR TrackNumber;
    UCHAR Reserved1;
    UCHAR Address[4];
};

struct CDROM_TOC {
    // Big-endian, and not counting these two bytes themselves: a full table of 804 bytes gives
    // 802, stored as 0x03, 0x22.
    UCHAR Length[2];
    UCHAR FirstTrack;
    UCHAR LastTrack;
    TRACK_DATA TrackData[MAXIMUM_NUMBER_TRACKS];
};

// The order sets the values: CDDA has to stay third to be 2.
enum TRACK_MODE_TYPE { YellowMode2, XAForm2, CDDA, RawWithC2AndSubCode, RawWithC2, RawWithSubCode };

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        int32_t HighPart;
    } u;
    int64_t QuadPart;
};

struct RAW_READ_INFO {
    // A byte offset that counts 2048 bytes to a sector even for audio: sector 10 is at 20480,
    // though 2352 bytes come back for it.
    LARGE_INTEGER DiskOffset;
    ULONG SectorCount;
    TRACK_MODE_TYPE TrackMode;
};

extern "C" {
HANDLE CreateFileA(LPCSTR file_name, DWORD access, DWORD share_mode, SECURITY_ATTRIBUTES *security,
                   DWORD creation, DWORD flags_and_attributes, HANDLE template_file);
BOOL DeviceIoControl(HANDLE device, DWORD control_code, LPVOID in_buffer, DWORD in_size,
                     LPVOID out_buffer, DWORD out_size, LPDWORD bytes_returned,
                     OVERLAPPED *overlapped);
BOOL CloseHandle(HANDLE object);
}
#endif

// On Windows these check the SDK's own declarations, elsewhere the ones above.
static_assert(sizeof(TRACK_DATA) == 8, "TRACK_DATA");
static_assert(sizeof(CDROM_TOC) == 804, "CDROM_TOC");
static_assert(sizeof(RAW_READ_INFO) == 16, "RAW_READ_INFO");
static_assert(CDDA == 2, "CDDA");
static_assert(IOCTL_CDROM_READ_TOC == 0x24000 && IOCTL_CDROM_RAW_READ == 0x2403E, "control codes");
