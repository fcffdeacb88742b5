// What every audio CD is, whoever reads it: the sector and the second, the addresses of a
// table of contents, CD-Text's fields and packs, and the path Windows opens a drive by.
// The facts before the C++ part are C too, for the emulated drive (tools/cd-emulator).
#pragma once

#include <stdint.h>

// A fact: a constant expression in C++ and in C alike, of the type C++ gives it.
#ifdef __cplusplus
#define CD_FACT(type, name, value) constexpr type name = value;
#else
#define CD_FACT(type, name, value) enum { name = value };
#endif

// clang-format off
// Sample frames (a 16-bit little-endian sample for each of left and right) a second.
CD_FACT(uint32_t, SAMPLE_RATE, 44100)
CD_FACT(uint32_t, SECTORS_PER_SECOND, 75)
// One sector: 588 sample frames, 2,352 bytes.
CD_FACT(uint32_t, SECTOR_SAMPLES, SAMPLE_RATE / SECTORS_PER_SECOND)
CD_FACT(uint32_t, SECTOR_BYTES, SECTOR_SAMPLES * 2 * 2)
CD_FACT(uint32_t, BYTES_PER_SECOND, SECTOR_BYTES * SECTORS_PER_SECOND)  // 176,400
// The user data of a data sector (mode 1, mode 2 form 1); Windows' raw reads also give a
// sector's place in these units: RAW_READ_INFO's DiskOffset is the LBA × 2,048.
CD_FACT(uint32_t, DATA_SECTOR_BYTES, 2048)
// Table addresses count from 00:02:00: sector 0 lies 150 frames into the disc.
CD_FACT(uint32_t, PREGAP_FRAMES, 150)
CD_FACT(uint32_t, FRAMES_PER_MINUTE, 60 * SECTORS_PER_SECOND)  // 4,500
// The number of the table's entry that stands for the lead-out.
CD_FACT(uint8_t, LEADOUT_TRACK, 0xAA)

// CD-Text, as a drive returns it for READ TOC format 5: a 4-byte header, then packs of 18
// bytes (type, track, sequence number, block and character position, 12 bytes of text, a
// CRC), at most 256 to each of 8 blocks (languages).
CD_FACT(uint32_t, CD_TEXT_HEADER_BYTES, 4)
CD_FACT(uint32_t, CD_TEXT_PACK_BYTES, 18)
CD_FACT(uint32_t, CD_TEXT_PACK_TEXT, 12)
CD_FACT(uint32_t, CD_TEXT_BLOCKS, 8)
CD_FACT(uint32_t, CD_TEXT_PACKS_PER_BLOCK, 256)
CD_FACT(uint32_t, CD_TEXT_MAX_PACKS, CD_TEXT_BLOCKS * CD_TEXT_PACKS_PER_BLOCK)
// A block's language code for English.
CD_FACT(uint8_t, CD_TEXT_LANGUAGE_ENGLISH, 0x09)
// clang-format on

// The text fields CD-Text gives the disc and each of its tracks, in the order of their
// pack types: X(member, KEYWORD, pack type), the member as a program names the field, the
// keyword as a cue sheet and a cdrdao table write it (#KEYWORD) and libcdio names it
// (CDTEXT_FIELD_##KEYWORD).
#define CD_TEXT_FIELDS(X)                                                                          \
    X(title, TITLE, 0x80)                                                                          \
    X(performer, PERFORMER, 0x81)                                                                  \
    X(songwriter, SONGWRITER, 0x82)                                                                \
    X(composer, COMPOSER, 0x83)                                                                    \
    X(arranger, ARRANGER, 0x84)                                                                    \
    X(message, MESSAGE, 0x85)

#undef CD_FACT

struct cd_msf {
    uint8_t minute;
    uint8_t second;
    uint8_t frame;
};

#ifdef __cplusplus

static_assert(SECTOR_SAMPLES == 588 && SECTOR_BYTES == 2352, "a sector of 1/75 s");

// A count of frames (sectors) as minutes, seconds and frames, and back; minutes beyond 255
// do not fit and wrap.
constexpr cd_msf msf_of_frames(uint32_t frames)
{
    return {static_cast<uint8_t>(frames / FRAMES_PER_MINUTE),
            static_cast<uint8_t>(frames / SECTORS_PER_SECOND % 60),
            static_cast<uint8_t>(frames % SECTORS_PER_SECOND)};
}

constexpr uint32_t frames_of_msf(uint32_t minute, uint32_t second, uint32_t frame)
{
    return minute * FRAMES_PER_MINUTE + second * SECTORS_PER_SECOND + frame;
}

// "mm:ss:ff" of a count of frames (sectors), or with another mark before the frames
// ("mm:ss.ff"); the minutes take as many digits as they need, not wrapping as cd_msf's do.
struct msf_string {
    char text[16];  // 954,437 minutes at most, then ":ss:ff" and the terminator
};

constexpr msf_string msf_text(uint32_t frames, char frame_mark = ':')
{
    msf_string s{};
    char digits[8] = {};
    int n = 0;
    uint32_t minutes = frames / FRAMES_PER_MINUTE;
    do {
        digits[n++] = static_cast<char>('0' + minutes % 10);
        minutes /= 10;
    } while (minutes > 0 || n < 2);
    int at = 0;
    while (n > 0)
        s.text[at++] = digits[--n];
    const uint32_t parts[] = {frames / SECTORS_PER_SECOND % 60, frames % SECTORS_PER_SECOND};
    const char marks[] = {':', frame_mark};
    for (int i = 0; i < 2; ++i) {
        s.text[at++] = marks[i];
        s.text[at++] = static_cast<char>('0' + parts[i] / 10);
        s.text[at++] = static_cast<char>('0' + parts[i] % 10);
    }
    return s;
}

// M × 4,500 + S × 75 + F − 150, in unsigned 32-bit arithmetic: an address before 00:02:00
// wraps to just below 2^32, as a drive's own arithmetic does.
constexpr uint32_t lba_of_msf(uint32_t minute, uint32_t second, uint32_t frame)
{
    return frames_of_msf(minute, second, frame) - PREGAP_FRAMES;
}

// The absolute address of a sector, as a table of contents gives it.
constexpr cd_msf msf_of_lba(uint32_t lba)
{
    return msf_of_frames(lba + PREGAP_FRAMES);
}

static_assert(lba_of_msf(0, 2, 0) == 0 && msf_of_lba(0).second == 2 &&
                  msf_of_lba(lba_of_msf(74, 59, 74)).frame == 74,
              "sector 0 is 00:02:00");

// "\\.\D:": a drive letter and its colon behind this prefix.
constexpr char DEVICE_PATH_PREFIX[] = "\\\\.\\";
constexpr uint32_t DEVICE_PATH_PREFIX_LENGTH = sizeof DEVICE_PATH_PREFIX - 1;

// The letter (A to Z, upper case) of a device path of that form, 0 for any other path.
inline char drive_letter_of_device_path(const char *path)
{
    if (!path)
        return 0;
    for (uint32_t i = 0; i < DEVICE_PATH_PREFIX_LENGTH; ++i)
        if (path[i] != DEVICE_PATH_PREFIX[i])
            return 0;
    char letter = path[DEVICE_PATH_PREFIX_LENGTH];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || path[DEVICE_PATH_PREFIX_LENGTH + 1] != ':' ||
        path[DEVICE_PATH_PREFIX_LENGTH + 2] != '\0')
        return 0;
    return letter;
}

#endif  // __cplusplus
