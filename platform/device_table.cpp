/*
 * Turns drive letters into drives and drives into numbered handles, and answers the two CD-ROM
 * control codes on them. create_file finds the drive through mounted(), opens it and enters it in
 * the handle table; device_io_control looks it up there for each request, and close_handle takes
 * it out. track_file needs no handle: it goes from the letter to the drive's table of contents and
 * builds a 44-byte track file from that. Letters and handles have a mutex each, and no function
 * holds both at once.
 */
#include "device_table.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace cda_platform {

namespace {

// Both arrays are indexed by letter_index, 0 for A to 25 for Z, and are touched only under the
// mutex.
struct drive_letters {
    std::mutex mutex;
    std::array<std::shared_ptr<cd_drive>, 26> code;  // mount() wins over the environment
    std::array<std::shared_ptr<cd_drive>, 26> environment;
};

struct handle_table {
    std::mutex mutex;
    // Counts up, never handing out null or INVALID_HANDLE_VALUE, nor a value still open.
    uintptr_t next = 0x1000;
    // Each handle shares ownership of its drive, so unmounting a letter leaves the handles already
    // open on it working.
    std::map<uintptr_t, std::shared_ptr<cd_drive>> open;
};

drive_letters &letters() {
    static drive_letters table;
    return table;
}

handle_table &handles() {
    static handle_table table;
    return table;
}

// Gives -1 for anything but an ASCII letter; callers must test for it before indexing the arrays.
int letter_index(char letter) {
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    return -1;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Tests a prefix only, so the caller checks the length. A shorter text stops at its terminator,
// which differs from every pattern character.
bool matches_lower(const char *text, const char *lowercase) {
    for (; *lowercase; text++, lowercase++)
        if (lower(*text) != *lowercase)
            return false;
    return true;
}

std::shared_ptr<cd_drive> handle_drive(HANDLE handle) {
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.open.find(reinterpret_cast<uintptr_t>(handle));
    // The copy keeps the drive alive for the caller even if another thread closes the handle
    // meanwhile.
    return it == table.open.end() ? nullptr : it->second;
}

uint32_t read_be16(const UCHAR bytes[2]) { return uint32_t{bytes[0]} << 8 | bytes[1]; }

BOOL read_toc_ioctl(cd_drive &drive, void *out, uint32_t out_size, uint32_t *bytes_returned) {
    if (out == nullptr || out_size < sizeof(CDROM_TOC))
        return 0;
    // Read into a local first, so a failed read leaves the caller's buffer as it was.
    CDROM_TOC toc;
    if (!drive.read_toc(toc))
        return 0;
    std::memcpy(out, &toc, sizeof toc);
    // What a drive transfers: the length field and the bytes it counts.
    uint32_t size = 2 + read_be16(toc.Length);
    // With 10 tracks there are 11 entries of 8 bytes: Length is 2 + 88 = 90 and 92 bytes are
    // reported, though the whole structure was copied.
    if (bytes_returned)
        *bytes_returned = size < sizeof toc ? size : static_cast<uint32_t>(sizeof toc);
    return 1;
}

BOOL raw_read_ioctl(cd_drive &drive, const void *in, uint32_t in_size, void *out, uint32_t out_size,
                    uint32_t *bytes_returned) {
    if (in == nullptr || in_size < sizeof(RAW_READ_INFO))
        return 0;
    RAW_READ_INFO info;
    // Copied out because the caller's untyped buffer need not be aligned for the structure.
    std::memcpy(&info, in, sizeof info);
    raw_read_args args;
    args.disk_offset = static_cast<uint64_t>(info.DiskOffset.QuadPart);
    args.sector_count = info.SectorCount;
    args.track_mode = static_cast<uint32_t>(info.TrackMode);
    args.out_length = out ? out_size : 0;
    int64_t bytes = drive.read_raw(args, out);
    // Only a negative count is a failure; a read of 0 bytes succeeds and is reported as such.
    if (bytes < 0)
        return 0;
    if (bytes_returned)
        *bytes_returned = static_cast<uint32_t>(bytes);
    return 1;
}

void put_le16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t *p, uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

// Frame, second, minute, 0: how the track files write a count of frames.
void put_fsm(uint8_t *p, uint32_t frames) {
    // 20000 frames give 50, 26, 4, that is 4 minutes, 26 seconds and 50 frames; 4500 is 75 frames
    // times 60 seconds.
    p[0] = static_cast<uint8_t>(frames % 75);
    p[1] = static_cast<uint8_t>(frames / 75 % 60);
    p[2] = static_cast<uint8_t>(frames / 4500);
    p[3] = 0;
}

// Hashes every byte of the table, entries past the last track included, so the value repeats only
// where the drive fills those alike each time.
uint32_t disc_serial(const CDROM_TOC &toc) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&toc);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < sizeof toc; i++)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

}  // namespace

void mount(char letter, std::shared_ptr<cd_drive> drive) {
    int index = letter_index(letter);
    if (index < 0)
        return;
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A null drive empties the slot, which lets the environment's drive serve the letter again.
    table.code[index] = std::move(drive);
}

void unmount(char letter) {
    int index = letter_index(letter);
    if (index < 0)
        return;
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.code[index].reset();
    // Forgets the opened drive, not the variable: if CDA_DRIVE_ for this letter is still set, the
    // next mounted() opens its source afresh.
    table.environment[index].reset();
}

void unmount_all() {
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (int i = 0; i < 26; i++) {
        table.code[i].reset();
        table.environment[i].reset();
    }
}

// A source from the environment that fails to open is not remembered: the next use tries
// again, so a disc inserted later is found.
std::shared_ptr<cd_drive> mounted(char letter) {
    int index = letter_index(letter);
    if (index < 0)
        return nullptr;
    drive_letters &table = letters();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        if (table.code[index])
            return table.code[index];
        if (table.environment[index])
            return table.environment[index];
    }
    char name[] = "CDA_DRIVE_X";
    // The array has 12 characters with its terminator, so index 10 is the X; index 3 makes it
    // CDA_DRIVE_D, for 'd' as for 'D'.
    name[sizeof name - 2] = static_cast<char>('A' + index);
    const char *source = std::getenv(name);
    if (source == nullptr || *source == '\0')
        return nullptr;
    // Opened unlocked: a device may take its time, and other letters need not wait.
    std::shared_ptr<cd_drive> drive = open_source(source, nullptr);
    if (!drive)
        return nullptr;
    // The slots may have changed while the lock was released, so both are looked at again: a
    // mount() made meanwhile wins, then a drive another thread stored first, and the one opened
    // here is dropped.
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.code[index])
        return table.code[index];
    if (!table.environment[index])
        table.environment[index] = std::move(drive);
    return table.environment[index];
}

HANDLE create_file(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation, uint32_t flags) {
    // Takes exactly the six characters of \\.\D: with no trailing backslash; mounted() turns down
    // a fifth character that is no letter.
    if (path == nullptr || std::strlen(path) != 6 || std::strncmp(path, "\\\\.\\", 4) != 0 || path[5] != ':')
        return INVALID_HANDLE_VALUE;
    std::shared_ptr<cd_drive> drive = mounted(path[4]);
    if (!drive)
        return INVALID_HANDLE_VALUE;
    open_args args;
    args.path = path;
    args.access = access;
    args.share_mode = share_mode;
    args.creation = creation;
    args.flags = flags;
    // Opened before the table is locked, so a slow drive holds up no other handle, and a refusal
    // uses up no number.
    if (!drive->open(args))
        return INVALID_HANDLE_VALUE;
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uintptr_t handle;
    // Values run 0x1000, 0x1004 and so on; the test against open handles matters once the counter
    // has wrapped round.
    do {
        handle = table.next;
        table.next += 4;
    } while (handle == 0 || handle == reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE) || table.open.count(handle));
    table.open.emplace(handle, std::move(drive));
    return reinterpret_cast<HANDLE>(handle);
}

BOOL device_io_control(HANDLE handle, uint32_t code, void *in, uint32_t in_size, void *out, uint32_t out_size,
                       uint32_t *bytes_returned) {
    // The handle table is already unlocked while the request runs, so a long read does not block
    // other handles.
    std::shared_ptr<cd_drive> drive = handle_drive(handle);
    if (!drive)
        return 0;
    switch (code) {
    case IOCTL_CDROM_READ_TOC:
        return read_toc_ioctl(*drive, out, out_size, bytes_returned);
    case IOCTL_CDROM_RAW_READ:
        return raw_read_ioctl(*drive, in, in_size, out, out_size, bytes_returned);
    default:
        return 0;
    }
}

BOOL close_handle(HANDLE handle) {
    std::shared_ptr<cd_drive> drive;
    {
        handle_table &table = handles();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.open.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.open.end())
            return 0;
        // Moved out before the erase destroys the entry, so that close() can run unlocked; a
        // second close of the same handle finds nothing and returns 0.
        drive = std::move(it->second);
        table.open.erase(it);
    }
    drive->close();
    return 1;
}

int open_handle_count() {
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    return static_cast<int>(table.open.size());
}

// Writes to out only once every check has passed; on false it is untouched.
bool track_file(const char *path, uint8_t out[44]) {
    // "D:\Track02.cda"
    if (path == nullptr || std::strlen(path) != 14 || letter_index(path[0]) < 0 || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/') || !matches_lower(path + 3, "track") || path[8] < '0' ||
        path[8] > '9' || path[9] < '0' || path[9] > '9' || !matches_lower(path + 10, ".cda"))
        return false;
    uint32_t number = static_cast<uint32_t>((path[8] - '0') * 10 + (path[9] - '0'));
    std::shared_ptr<cd_drive> drive = mounted(path[0]);
    CDROM_TOC toc;
    if (!drive || !drive->read_toc(toc))
        return false;
    // The table may be anything a device returned: the entry after the last track (its
    // end) must lie within the table.
    if (toc.LastTrack < toc.FirstTrack || toc.LastTrack - toc.FirstTrack + 1 >= MAXIMUM_NUMBER_TRACKS)
        return false;
    // At most 99 after the check above, so the i + 1 below stays within the table's 100 entries.
    int count = toc.LastTrack - toc.FirstTrack + 1;
    for (int i = 0; i < count; i++) {
        const TRACK_DATA &entry = toc.TrackData[i];
        // Matched by number, not position, as a disc's first track need not be 1.
        if (entry.TrackNumber != number)
            continue;
        uint32_t start = toc_entry_lba(entry);
        uint32_t end = toc_entry_lba(toc.TrackData[i + 1]);
        // Bit 0x4 marks a data track, which gets no track file; an end not after the start would
        // make the unsigned length wrap.
        if (entry.Control & 0x4 || end <= start)
            return false;
        uint32_t length = end - start;
        std::memcpy(out, "RIFF", 4);
        // 36 is the 44 bytes less the 8 up to here; the 24 below counts what follows its own
        // field.
        put_le32(out + 4, 36);
        std::memcpy(out + 8, "CDDA", 4);
        std::memcpy(out + 12, "fmt ", 4);
        put_le32(out + 16, 24);
        put_le16(out + 20, 1);
        put_le16(out + 22, number);
        put_le32(out + 24, disc_serial(toc));
        put_le32(out + 28, start);
        put_le32(out + 32, length);
        // The time counts the pregap, unlike the sector number written at offset 28.
        put_fsm(out + 36, start + PREGAP_FRAMES);
        put_fsm(out + 40, length);
        return true;
    }
    return false;
}

}  // namespace cda_platform
