/*
 * Emulates a CD-ROM drive by serving cdrom and SCSI ioctls from a disc image. drive_ioctl
 * dispatches: the cdrom requests use the disc's tables or sectors directly, while
 * CDROM_SEND_PACKET and SG_IO both run a command through mmc_execute and differ in how they report
 * its result. The configuration is loaded once by drive_active; drive_ioctl uses it without
 * loading it, so a caller must have asked drive_active, drive_is_placeholder or drive_owns_fd
 * first. Processes share a count of sector reads through a state file, and that count decides when
 * the tray opens.
 */
#define _GNU_SOURCE
#include "drive.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <pthread.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "disc.h"

/* A SCSI CD-ROM, as /dev/sr0 is. */
#define DEVICE_MAJOR 11
#define DEVICE_MINOR 0
#define MSF_OFFSET 150
#define MAX_FAULT_RANGES 64

// The reason a command failed, as the three numbers of SCSI sense data. lba means something only
// with has_lba set, which a read over a configured bad sector does.
struct sense {
    uint8_t key, asc, ascq;
    int has_lba;
    uint32_t lba;
};

// Zero at the start, so the drive is inactive and both paths are empty until load_config fills it.
// Nothing writes to it after that, which is why threads read it without a lock.
struct config {
    int active;
    struct disc disc;
    uint64_t dev, ino;
    // Empty means that no log is written.
    char log_path[PATH_MAX];
    char state_path[PATH_MAX];
    long eject_after; /* -1: never */
    // Slept by pause_request before a request is served; 0 for no delay.
    long delay_ms;
    // The first fault_count entries of both arrays are in use, as ranges that include their last
    // sector.
    int fault_count;
    uint32_t fault_first[MAX_FAULT_RANGES], fault_last[MAX_FAULT_RANGES];
};

static struct config config;
static pthread_once_t config_once = PTHREAD_ONCE_INIT;

/* stat without this library's own interposed stat. */
static int raw_statx(int dirfd, const char *path, int flags, struct statx *out)
{
    return (int)syscall(SYS_statx, dirfd, path, flags, STATX_BASIC_STATS, out);
}

// Ends the process with status 125. It uses write and _exit, so no exit handler of the host
// program runs and none of its stdio buffers are flushed.
static void die(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text - 1, fmt, ap);
    va_end(ap);
    if (n < 0)
        n = 0;
    // vsnprintf returns the length it wanted, so a message that was cut gives an n beyond the
    // buffer. At 1,022 the newline replaces the terminating NUL and still fits.
    if (n > (int)sizeof text - 2)
        n = (int)sizeof text - 2;
    text[n++] = '\n';
    (void)!write(2, "cd-emulator: ", 13);
    (void)!write(2, text, (size_t)n);
    _exit(125);
}

// Unset and empty both give the fallback. Otherwise the whole text must be one decimal number that
// is not negative: "12x" and "-3" both end the process.
static long number_from(const char *name, long fallback)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return fallback;
    char *end;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise look
    // like a bad number.
    errno = 0;
    long value = strtol(text, &end, 10);
    if (*end || errno || value < 0)
        die("%s: not a count: '%s'", name, text);
    return value;
}

/* "100,200-210": sectors (LBA) that fail whenever a read covers them. */
static void parse_faults(const char *text)
{
    while (text && *text) {
        char *end;
        errno = 0;
        // A lone number becomes a range of one sector: "100,200-210" is stored as 100 to 100 and
        // 200 to 210.
        unsigned long first = strtoul(text, &end, 10), last = first;
        if (end == text || errno)
            die("CDA_CD_EMU_FAIL_SECTORS: not a list of sectors: '%s'", text);
        if (*end == '-') {
            const char *from = end + 1;
            last = strtoul(from, &end, 10);
            if (end == from || last < first)
                die("CDA_CD_EMU_FAIL_SECTORS: not a range: '%s'", text);
        }
        // Tested before the store, so a 65th range ends the process instead of running past the
        // arrays.
        if (config.fault_count == MAX_FAULT_RANGES)
            die("CDA_CD_EMU_FAIL_SECTORS: more than %d ranges", MAX_FAULT_RANGES);
        config.fault_first[config.fault_count] = (uint32_t)first;
        config.fault_last[config.fault_count++] = (uint32_t)last;
        if (*end == ',')
            ++end;
        else if (*end)
            die("CDA_CD_EMU_FAIL_SECTORS: not a list of sectors: '%s'", text);
        text = end;
    }
}

static void copy_path(char *to, const char *name)
{
    const char *value = getenv(name);
    // snprintf returns the length it needed, so a result of PATH_MAX or more means the path was
    // cut. An unset variable leaves the field empty, which turns its feature off.
    if (value && snprintf(to, PATH_MAX, "%s", value) >= PATH_MAX)
        die("%s: path too long", name);
}

// Runs once, inside pthread_once. Without an image it returns with active still 0 and the process
// goes on without an emulated drive. With one, a missing device, a sheet that does not load or a
// malformed value ends the process through die.
static void load_config(void)
{
    const char *image = getenv("CDA_CD_EMU_IMAGE");
    const char *device = getenv("CDA_CD_DEVICE");
    if (!image || !*image)
        return;
    if (!device || !*device)
        die("CDA_CD_EMU_IMAGE is set but CDA_CD_DEVICE is not");
    char error[PATH_MAX + 128];
    if (disc_load(image, &config.disc, error, (int)sizeof error) != 0)
        die("%s", error);
    struct statx st;
    if (raw_statx(AT_FDCWD, device, 0, &st) != 0)
        die("%s: %s", device, strerror(errno));
    // The placeholder is recognised by device and inode number, not by name, so another path or a
    // link to the same file counts as the drive too.
    config.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    config.ino = st.stx_ino;
    copy_path(config.log_path, "CDA_CD_LOG");
    copy_path(config.state_path, "CDA_CD_EMU_STATE");
    // number_from refuses negative values, so -1 can only mean unset. 0 is a valid setting: the
    // tray is open from the start.
    config.eject_after = number_from("CDA_CD_EMU_EJECT_AFTER", -1);
    config.delay_ms = number_from("CDA_CD_EMU_DELAY_MS", 0);
    // Without a state file read_state returns 0 each time, so a positive limit would never be
    // reached.
    if (config.eject_after >= 0 && !config.state_path[0])
        die("CDA_CD_EMU_EJECT_AFTER needs CDA_CD_EMU_STATE, the count shared by the processes");
    parse_faults(getenv("CDA_CD_EMU_FAIL_SECTORS"));
    config.active = 1;
}

int drive_active(void)
{
    // A thread that arrives during the first load waits here until the load has finished.
    pthread_once(&config_once, load_config);
    return config.active;
}

int drive_is_placeholder(uint64_t dev, uint64_t ino)
{
    // drive_active has to come first in this condition: it loads the numbers compared after it.
    return drive_active() && dev == config.dev && ino == config.ino;
}

int drive_owns_fd(int fd)
{
    struct statx st;
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a duplicated or
    // inherited one is recognised as well. A descriptor that cannot be examined is not the
    // drive's.
    if (!drive_active() || fd < 0 || raw_statx(fd, "", AT_EMPTY_PATH, &st) != 0)
        return 0;
    return makedev(st.stx_dev_major, st.stx_dev_minor) == config.dev && st.stx_ino == config.ino;
}

void drive_device_numbers(unsigned *major, unsigned *minor)
{
    *major = DEVICE_MAJOR;
    *minor = DEVICE_MINOR;
}

/* ---- the log: one line a request, appended by every process that serves one ---- */

/* Keeps errno: callers log after a handler has set it for the request's caller. */
static void log_request(const char *fmt, ...)
{
    if (!config.log_path[0])
        return;
    int saved = errno;
    char line[512];
    int n = snprintf(line, sizeof line, "pid=%ld ", (long)getpid());
    va_list ap;
    va_start(ap, fmt);
    n += vsnprintf(line + n, sizeof line - (size_t)n - 1, fmt, ap);
    va_end(ap);
    // A line that was cut keeps 510 characters; the newline still fits behind them.
    if (n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    // O_APPEND puts each write at the current end of the file, so processes do not overwrite one
    // another's lines. If the log cannot be opened, the line is dropped and the request goes on.
    int fd = open(config.log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, line, (size_t)n);
        close(fd);
    }
    errno = saved;
}

// Writes into the caller's buffer and returns it, so the text lives only as long as that buffer.
// error counts only when result is negative; a number without a known name gives the word "error".
static const char *result_text(int result, int error, char *space, size_t size)
{
    if (result >= 0)
        snprintf(space, size, "ok");
    else
        snprintf(space, size, "%s", strerrorname_np(error) ? strerrorname_np(error) : "error");
    return space;
}

/* ---- drive state shared by the processes: sector reads served so far ---- */

static void pause_request(void)
{
    if (config.delay_ms > 0) {
        // Split into whole seconds and the rest in nanoseconds: 1500 ms is 1 s and 500,000,000 ns.
        struct timespec t = {config.delay_ms / 1000, (config.delay_ms % 1000) * 1000000L};
        // nanosleep stores the time left in t when a signal interrupts it, so the loop sleeps only
        // the remainder.
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
}

// Returns the shared count of sector reads, first raised by one if add is set. The exclusive lock
// spans the read and the write back, so two processes cannot draw the same number. A new or empty
// file counts as 0, and a file that cannot be opened ends the process.
static long read_state(int add)
{
    if (!config.state_path[0])
        return 0;
    int fd = open(config.state_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        die("%s: %s", config.state_path, strerror(errno));
    flock(fd, LOCK_EX);
    long count = 0;
    char text[32] = "";
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0)
        count = strtol(text, NULL, 10);
    if (add) {
        ++count;
        // The count only grows, so the new text covers the old one without truncating the file, as
        // 10 does 9.
        int length = snprintf(text, sizeof text, "%ld\n", count);
        if (pwrite(fd, text, (size_t)length, 0) != length)
            die("%s: cannot count the reads", config.state_path);
    }
    // Closing the descriptor also releases the lock.
    close(fd);
    return count;
}

// Looks at the count without raising it. With eject_after 2, the count stands at 2 once the second
// read has been counted, and later requests find the tray open.
static int tray_open(void)
{
    return config.eject_after >= 0 && read_state(0) >= config.eject_after;
}

/* A read of sectors: counted, and refused once the tray has opened. */
static int read_allowed(void)
{
    // Without an ejection limit reads are not counted and the state file is not touched.
    if (config.eject_after < 0)
        return 1;
    // Needed although callers test tray_open first. With eject_after 2 and one read counted, two
    // processes may both see the tray closed; they then draw 2 and 3, and the one with 3 is
    // refused.
    return read_state(1) <= config.eject_after;
}

// Tells whether a read touches a configured bad range and, if so, sets *bad to the first sector
// they share. Callers compare the read's end with the lead-out first, so lba + count cannot wrap
// here. With several matching ranges the one listed first wins, even if another starts lower.
static int faulty(uint32_t lba, uint32_t count, uint32_t *bad)
{
    for (int i = 0; i < config.fault_count; i++) {
        uint32_t first = config.fault_first[i], last = config.fault_last[i];
        // For the range 200 to 210, a read of 10 sectors from 195 ends before 205 and reports 200;
        // a read that starts at 205 reports 205.
        if (first < lba + count && last >= lba) {
            *bad = first > lba ? first : lba;
            return 1;
        }
    }
    return 0;
}

// Fills out with count whole sectors or returns -1, in which case out may hold part of them. Each
// call has its own descriptor and pread takes an explicit offset, so concurrent reads do not
// disturb each other.
static int read_raw(uint32_t lba, uint32_t count, uint8_t *out)
{
    int fd = open(config.disc.bin_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t want = (size_t)count * DISC_SECTOR_BYTES;
    size_t done = 0;
    while (done < want) {
        ssize_t n =
            pread(fd, out + done, want - done, (off_t)lba * DISC_SECTOR_BYTES + (off_t)done);
        // The end of the file and a read error both stop the loop with done short of want, and so
        // fail the request.
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return done == want ? 0 : -1;
}

// LBA 0 gives 00:02:00. LBA 10000 becomes frame 10150, which is 02:15:25: two minutes are 9000
// frames, 15 seconds 1125, and 25 remain.
static void lba_to_msf(uint32_t lba, uint8_t *m, uint8_t *s, uint8_t *f)
{
    uint32_t a = lba + MSF_OFFSET;
    *m = (uint8_t)(a / (60 * 75));
    *s = (uint8_t)(a / 75 % 60);
    *f = (uint8_t)(a % 75);
}

static void put_be16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static void put_be32(uint8_t *p, uint32_t v)
{
    put_be16(p, v >> 16);
    // No mask is needed: put_be16 stores only the low 16 bits.
    put_be16(p + 2, v);
}

/* ---- MMC: what the drive answers to a command ---- */

enum mmc_status { MMC_GOOD, MMC_CHECK, MMC_OVERRUN };

// mmc_execute clears it before each command, so transferred stays 0 on a failure. MMC_OVERRUN
// means that the caller's buffer is too small for the sectors asked for; it carries no sense data.
struct mmc_result {
    enum mmc_status status;
    struct sense sense;
    uint32_t transferred;
};

// Returns the status so that a handler can record a failure and leave in one statement. It does
// not touch has_lba, so a caller that knows the bad sector sets it afterwards.
static enum mmc_status check(struct mmc_result *r, uint8_t key, uint8_t asc, uint8_t ascq)
{
    r->status = MMC_CHECK;
    r->sense.key = key;
    r->sense.asc = asc;
    r->sense.ascq = ascq;
    return r->status;
}

/* Data-in of `length` bytes (the allocation length cuts it short, as drives do). */
static enum mmc_status give(struct mmc_result *r, uint8_t *buf, uint32_t buflen,
                            const uint8_t *data, uint32_t length, uint32_t allocation)
{
    // The length field inside data was filled in before the cut and still tells the full size. A
    // READ TOC with an allocation of 4 thus returns just the header, from which the caller learns
    // how much to ask for.
    uint32_t n = length < allocation ? length : allocation;
    if (n > buflen)
        n = buflen;
    if (n > 0) /* buf or data may be NULL then: undefined for memcpy even at 0 bytes */
        memcpy(buf, data, n);
    r->transferred = n;
    r->status = MMC_GOOD;
    return r->status;
}

// Names for the log only. A command named here may still be one mmc_execute does not serve, such
// as READ_10.
static const char *mmc_name(uint8_t op)
{
    switch (op) {
    case 0x00:
        return "TEST_UNIT_READY";
    case 0x03:
        return "REQUEST_SENSE";
    case 0x12:
        return "INQUIRY";
    case 0x1a:
        return "MODE_SENSE_6";
    case 0x1e:
        return "PREVENT_ALLOW_MEDIUM_REMOVAL";
    case 0x25:
        return "READ_CAPACITY";
    case 0x28:
        return "READ_10";
    case 0x42:
        return "READ_SUB_CHANNEL";
    case 0x43:
        return "READ_TOC";
    case 0x46:
        return "GET_CONFIGURATION";
    case 0x4a:
        return "GET_EVENT_STATUS_NOTIFICATION";
    case 0x51:
        return "READ_DISC_INFORMATION";
    case 0x5a:
        return "MODE_SENSE_10";
    case 0xad:
        return "READ_DISC_STRUCTURE";
    case 0xbb:
        return "SET_CD_SPEED";
    case 0xbe:
        return "READ_CD";
    default:
        return "unsupported";
    }
}

static uint8_t adr_control(const struct disc_track *t)
{
    // 0x10 for an audio track, 0x14 for a data track.
    return (uint8_t)(0x10 | t->control);
}

static void put_address(uint8_t *p, uint32_t lba, int msf)
{
    // Both forms take four bytes. LBA 0 is 00 00 02 00 as MSF and 00 00 00 00 otherwise.
    if (msf) {
        p[0] = 0;
        lba_to_msf(lba, &p[1], &p[2], &p[3]);
    } else {
        put_be32(p, lba);
    }
}

static enum mmc_status mmc_read_toc(const uint8_t *cdb, uint8_t *buf, uint32_t buflen,
                                    struct mmc_result *r)
{
    const struct disc *d = &config.disc;
    int msf = (cdb[1] & 0x02) != 0;
    int format = cdb[2] & 0x0f;
    if (format == 0)
        format = cdb[9] >> 6; /* the older place of the format */
    uint32_t allocation = (uint32_t)cdb[7] << 8 | cdb[8];
    // Sized for the largest answer, format 2 with 99 tracks: 102 entries of 11 bytes and the
    // 4-byte header, 1,126 bytes. More entries or longer ones need a larger array.
    uint8_t data[4 + 11 * (DISC_MAX_TRACKS + 3)];
    uint32_t n = 4;
    int last = d->first_track + d->track_count - 1;
    if (format == 0) {
        // The first track to list. On a disc of tracks 1 to 3, 0 or 1 lists them all, 2 lists
        // tracks 2 and 3, and 4 is refused. CDROM_LEADOUT skips the tracks and leaves just the
        // entry below.
        int from = cdb[6];
        if (from > last && from != CDROM_LEADOUT)
            return check(r, 5, 0x24, 0x00);
        for (int i = 0; i < d->track_count; i++) {
            const struct disc_track *t = &d->tracks[i];
            if (from == CDROM_LEADOUT || t->number < from)
                continue;
            uint8_t *e = data + n;
            memset(e, 0, 8);
            e[1] = adr_control(t);
            e[2] = t->number;
            put_address(e + 4, t->start, msf);
            n += 8;
        }
        // The lead-out closes the list whatever track it starts from, and carries the control bits
        // of the last track.
        uint8_t *e = data + n;
        memset(e, 0, 8);
        e[1] = adr_control(&d->tracks[d->track_count - 1]);
        e[2] = CDROM_LEADOUT;
        put_address(e + 4, d->leadout, msf);
        n += 8;
        data[2] = (uint8_t)d->first_track;
        data[3] = (uint8_t)last;
    } else if (format == 1) {
        uint8_t *e = data + n;
        memset(e, 0, 8);
        e[1] = adr_control(&d->tracks[0]);
        e[2] = d->tracks[0].number;
        put_address(e + 4, d->tracks[0].start, msf);
        n += 8;
        // First and last session, not tracks as in format 0: the disc has one session.
        data[2] = data[3] = 1;
    } else if (format == 2) {
        /* One session: the points A0 (first track), A1 (last track), A2 (lead-out), then the
         * tracks. */
        const struct disc_track *first = &d->tracks[0], *final = &d->tracks[d->track_count - 1];
        // The first three rounds make the special points, so track i comes in round i + 3.
        // Addresses in this format are MSF whatever the msf bit says.
        for (int point = 0; point < 3 + d->track_count; point++) {
            uint8_t *e = data + n;
            memset(e, 0, 11);
            e[0] = 1;
            if (point == 0) {
                e[1] = adr_control(first);
                e[3] = 0xa0;
                e[8] = first->number;
            } else if (point == 1) {
                e[1] = adr_control(final);
                e[3] = 0xa1;
                e[8] = final->number;
            } else if (point == 2) {
                e[1] = adr_control(final);
                e[3] = 0xa2;
                lba_to_msf(d->leadout, &e[8], &e[9], &e[10]);
            } else {
                const struct disc_track *t = &d->tracks[point - 3];
                e[1] = adr_control(t);
                e[3] = t->number;
                lba_to_msf(t->start, &e[8], &e[9], &e[10]);
            }
            n += 11;
        }
        data[2] = data[3] = 1;
    } else {
        /* CD-TEXT (5) among them: this disc carries none. */
        return check(r, 5, 0x24, 0x00);
    }
    // The field does not count its own two bytes. Two tracks in format 0 make three entries of 8
    // bytes, so n is 28 and the field says 26.
    put_be16(data, n - 2);
    return give(r, buf, buflen, data, n, allocation);
}

/* READ CD (0xBE): CD-DA sectors of 2,352 bytes, or a data track's 2,048 bytes of user data. */
static enum mmc_status mmc_read_cd(const uint8_t *cdb, uint8_t *buf, uint32_t buflen,
                                   struct mmc_result *r)
{
    const struct disc *d = &config.disc;
    int expected = (cdb[1] >> 2) & 7;
    // Signed, so an address with its top bit set turns negative and is refused below.
    int32_t lba =
        (int32_t)((uint32_t)cdb[2] << 24 | (uint32_t)cdb[3] << 16 | (uint32_t)cdb[4] << 8 | cdb[5]);
    uint32_t count = (uint32_t)cdb[6] << 16 | (uint32_t)cdb[7] << 8 | cdb[8];
    uint8_t main_channel = cdb[9] & 0xf8;
    if ((cdb[9] & 0x06) || (cdb[10] & 0x07) || expected > 5)
        return check(r, 5, 0x24, 0x00); /* C2 errors and sub-channel: this drive gives neither */
    // Added in 64 bits so that the sum cannot wrap. With the lead-out at 1000, one sector from 999
    // passes and two do not.
    if (lba < 0 || (uint64_t)(uint32_t)lba + count > d->leadout)
        return check(r, 5, 0x21, 0x00);
    // Must come before the track lookup: an empty read may start right at the lead-out, where
    // disc_track_at returns NULL. It succeeds without being counted.
    if (count == 0)
        return give(r, buf, buflen, NULL, 0, 0);
    /* One command may run across tracks, as long as every sector is of the type asked for. */
    const struct disc_track *t = disc_track_at(d, (uint32_t)lba);
    int data_track = (t->control & DISC_CONTROL_DATA) != 0;
    // Type 0 takes either kind of track but no mixture, so each sector must match the first. The
    // next loop checks a named type: 1 takes audio only, 2 to 5 data only. After both loops
    // data_track holds for the whole range.
    for (uint32_t i = 1; i < count && expected == 0; i++) {
        const struct disc_track *next = disc_track_at(d, (uint32_t)lba + i);
        if (((next->control & DISC_CONTROL_DATA) != 0) != data_track)
            return check(r, 5, 0x64, 0x00);
    }
    for (uint32_t i = 0; i < count && expected != 0; i++) {
        int data = (disc_track_at(d, (uint32_t)lba + i)->control & DISC_CONTROL_DATA) != 0;
        if ((data && expected == 1) || (!data && expected > 1))
            return check(r, 5, 0x64, 0x00);
    }
    // Bytes returned per sector, and bytes skipped before them. An audio sector comes whole for
    // any selection but 0. A data sector gives bytes 16 to 2063 for 0x10, comes whole for 0xf8,
    // and is refused for other values. Selection 0 transfers nothing.
    uint32_t unit = DISC_SECTOR_BYTES, skip = 0;
    if (main_channel == 0)
        unit = 0;
    else if (data_track && main_channel == 0x10)
        unit = 2048, skip = 16;
    else if (data_track && main_channel != 0xf8)
        return check(r, 5, 0x24, 0x00);
    // After the argument checks, so a malformed command does not use up a read; before the fault
    // check, so a read that hits a bad sector does.
    if (!read_allowed())
        return check(r, 2, 0x3a, 0x00);
    uint32_t bad;
    if (faulty((uint32_t)lba, count, &bad)) {
        check(r, 3, 0x11, 0x00);
        r->sense.has_lba = 1;
        r->sense.lba = bad;
        return r->status;
    }
    // Tested before anything is copied, so the buffer stays untouched. A 65,536-byte buffer holds
    // 27 whole sectors (63,504 bytes) but not 28 (65,856).
    if ((uint64_t)unit * count > buflen) {
        r->status = MMC_OVERRUN;
        return r->status;
    }
    if (unit == DISC_SECTOR_BYTES) {
        if (read_raw((uint32_t)lba, count, buf) != 0)
            return check(r, 3, 0x11, 0x00);
    } else if (unit != 0) {
        // Each raw sector goes through this local copy because only a part of it belongs in the
        // caller's buffer.
        uint8_t sector[DISC_SECTOR_BYTES];
        for (uint32_t i = 0; i < count; i++) {
            if (read_raw((uint32_t)lba + i, 1, sector) != 0)
                return check(r, 3, 0x11, 0x00);
            memcpy(buf + i * unit, sector + skip, unit);
        }
    }
    r->transferred = unit * count;
    r->status = MMC_GOOD;
    return r->status;
}

static enum mmc_status mmc_mode_sense(const uint8_t *cdb, uint8_t *buf, uint32_t buflen,
                                      struct mmc_result *r)
{
    // control selects which values are wanted: 1 the changeable ones, 3 the saved ones. Anything
    // else gets the values set below.
    int page = cdb[2] & 0x3f, control = cdb[2] >> 6;
    uint32_t allocation = (uint32_t)cdb[7] << 8 | cdb[8];
    if (control == 3)
        return check(r, 5, 0x39, 0x00); /* saved values: none */
    if (page != 0x2a && page != 0x3f) /* 0x3F, all pages: this drive has only 0x2A */
        return check(r, 5, 0x24, 0x00);
    // An 8-byte header, then the page: 2 bytes of its own header and the 18 that p[1] announces.
    uint8_t data[8 + 20] = {0};
    uint8_t *p = data + 8;
    p[0] = 0x2a;
    p[1] = 18;
    if (control != 1) { /* the changeable values are all zero */
        p[4] = 0x01; /* audio play */
        p[5] = 0x03; /* CD-DA commands, CD-DA stream accurate */
        p[6] = 0x29; /* tray, eject, lock */
        p[7] = 0x03; /* separate volume and mute */
        // 75 sectors of 2,352 bytes a second are 176.4 kB/s, and 40 times that is 7,056.
        put_be16(p + 8, 7056); /* 40x in kB/s */
        put_be16(p + 10, 256);
        put_be16(p + 12, 128);
        put_be16(p + 14, 7056);
    }
    put_be16(data, sizeof data - 2);
    return give(r, buf, buflen, data, sizeof data, allocation);
}

static enum mmc_status mmc_get_configuration(const uint8_t *cdb, uint8_t *buf, uint32_t buflen,
                                             struct mmc_result *r, int no_medium)
{
    // 2 asks for the feature numbered start alone; 3 is refused. Other values list the features
    // from start on.
    int rt = cdb[1] & 3;
    uint32_t start = (uint32_t)cdb[2] << 8 | cdb[3];
    uint32_t allocation = (uint32_t)cdb[7] << 8 | cdb[8];
    if (rt == 3)
        return check(r, 5, 0x24, 0x00);
    /* Profile List (CD-ROM), Core (SCSI), Removable Medium (tray), CD Read. */
    // clang-format off
    static const uint8_t features[][12] = {
        {0x00, 0x00, 0x03, 4, 0x00, 0x08, 0x01, 0x00},
        {0x00, 0x01, 0x03, 8, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0},
        {0x00, 0x03, 0x03, 4, 0x29, 0, 0, 0},
        {0x00, 0x1e, 0x09, 4, 0x00, 0, 0, 0},
    };
    // clang-format on
    uint8_t data[8 + sizeof features] = {0};
    uint32_t n = 8;
    for (size_t i = 0; i < sizeof features / sizeof features[0]; i++) {
        uint32_t code = (uint32_t)features[i][0] << 8 | features[i][1];
        if (code < start || (rt == 2 && code != start))
            continue;
        // The fourth byte of a row counts the bytes after the first four, so a row of the table
        // may be longer than what is sent.
        uint32_t length = 4u + features[i][3];
        memcpy(data + n, features[i], length);
        if (no_medium && code == 0x0000)
            data[n + 6] = 0; /* the profile is not current without a disc */
        n += length;
    }
    // The field leaves out its own 4 bytes. The full list takes 8 + 12 + 8 + 8 bytes behind the
    // 8-byte header, so n is 44 and the field says 40.
    put_be32(data, n - 4);
    put_be16(data + 6, no_medium ? 0 : 0x0008);
    return give(r, buf, buflen, data, n, allocation);
}

// Runs one command for both packet interfaces and leaves its outcome in *r, which the caller turns
// into its own form of error. cdb must have at least 11 readable bytes, since READ CD looks at
// byte 10.
static enum mmc_status mmc_execute(const uint8_t *cdb, uint8_t *buf, uint32_t buflen,
                                   struct mmc_result *r)
{
    const struct disc *d = &config.disc;
    memset(r, 0, sizeof *r);
    // Asked once per command, so the checks below agree even if another process opens the tray
    // meanwhile. INQUIRY, GET CONFIGURATION and MODE SENSE answer without a disc.
    int no_medium = tray_open();
    switch (cdb[0]) {
    case 0x00:
        return no_medium ? check(r, 2, 0x3a, 0x00) : give(r, buf, buflen, NULL, 0, 0);
    case 0x12: {
        uint32_t allocation = (uint32_t)cdb[3] << 8 | cdb[4];
        if (cdb[1] & 0x01)
            return check(r, 5, 0x24, 0x00); /* no vital product data pages */
        // Byte 4 counts the bytes after itself: 36 - 5 = 31.
        uint8_t data[36] = {0x05, 0x80, 0x05, 0x02, 31};
        memcpy(data + 8, "EMULATED", 8);
        memcpy(data + 16, "CD-ROM FROM IMG ", 16);
        memcpy(data + 32, "1.0 ", 4);
        return give(r, buf, buflen, data, sizeof data, allocation);
    }
    case 0x25: {
        if (no_medium)
            return check(r, 2, 0x3a, 0x00);
        uint8_t data[8];
        // The address of the last sector, not the number of sectors. It cannot wrap, as disc_load
        // refuses a disc whose lead-out is not past the start of its last track.
        put_be32(data, d->leadout - 1);
        put_be32(data + 4, 2048);
        return give(r, buf, buflen, data, sizeof data, sizeof data);
    }
    case 0x43:
        return no_medium ? check(r, 2, 0x3a, 0x00) : mmc_read_toc(cdb, buf, buflen, r);
    case 0x46:
        return mmc_get_configuration(cdb, buf, buflen, r, no_medium);
    case 0x5a:
        return mmc_mode_sense(cdb, buf, buflen, r);
    case 0xbe:
        return no_medium ? check(r, 2, 0x3a, 0x00) : mmc_read_cd(cdb, buf, buflen, r);
    default:
        return check(r, 5, 0x20, 0x00);
    }
}

// Writes the 18 bytes of fixed-format sense data, or as many as room allows. Byte 7 says that 10
// bytes follow the first 8. The address in bytes 3 to 6 counts only when the top bit of byte 0 is
// set.
static void fill_sense(uint8_t *out, uint32_t room, const struct sense *s)
{
    uint8_t sense[18] = {0x70, 0, s->key, 0, 0, 0, 0, 10};
    if (s->has_lba) {
        sense[0] |= 0x80;
        put_be32(sense + 3, s->lba);
    }
    sense[12] = s->asc;
    sense[13] = s->ascq;
    memcpy(out, sense, room < sizeof sense ? room : sizeof sense);
}

static void log_mmc(const char *via, const uint8_t *cdb, const struct mmc_result *r)
{
    // Taken from the command's own bytes, so a refused command is logged with what it asked for.
    // Commands without a case here log no detail.
    char detail[64] = "";
    if (cdb[0] == 0xbe)
        snprintf(detail, sizeof detail, " lba=%u blocks=%u type=%u flags=0x%02x",
                 (uint32_t)cdb[2] << 24 | (uint32_t)cdb[3] << 16 | (uint32_t)cdb[4] << 8 | cdb[5],
                 (uint32_t)cdb[6] << 16 | (uint32_t)cdb[7] << 8 | cdb[8], (cdb[1] >> 2) & 7u,
                 cdb[9]);
    else if (cdb[0] == 0x43)
        snprintf(detail, sizeof detail, " format=%u msf=%u track=%u", cdb[2] & 0x0fu,
                 (cdb[1] >> 1) & 1u, cdb[6]);
    else if (cdb[0] == 0x5a)
        snprintf(detail, sizeof detail, " page=0x%02x", cdb[2] & 0x3fu);
    char result[32];
    if (r->status == MMC_GOOD)
        snprintf(result, sizeof result, "ok");
    else if (r->status == MMC_OVERRUN)
        snprintf(result, sizeof result, "overrun");
    else
        snprintf(result, sizeof result, "sense=%x/%02x/%02x", r->sense.key, r->sense.asc,
                 r->sense.ascq);
    log_request("%s=%s op=0x%02x%s -> %s", via, mmc_name(cdb[0]), cdb[0], detail, result);
}

static int send_packet(struct cdrom_generic_command *cgc)
{
    // Refused before the delay and the log, so such a request leaves no line.
    if (cgc->data_direction > CGC_DATA_NONE) {
        errno = EINVAL;
        return -1;
    }
    pause_request();
    struct mmc_result r;
    mmc_execute(cgc->cmd, cgc->buffer, cgc->buflen, &r);
    log_mmc("packet", cgc->cmd, &r);
    if (r.status == MMC_GOOD) {
        cgc->stat = 0;
        return 0;
    }
    // Only this kind of failure has sense data to hand over. An overrun leaves stat and the sense
    // buffer as they were, and both kinds return EIO.
    if (r.status == MMC_CHECK) {
        cgc->stat = 2;
        if (cgc->sense)
            fill_sense((uint8_t *)cgc->sense, sizeof *cgc->sense, &r.sense);
    }
    errno = EIO;
    return -1;
}

static int sg_io(sg_io_hdr_t *h)
{
    // Scatter lists are not served, and the upper bound keeps the copy below inside cdb. A refused
    // header is neither delayed nor logged.
    if (h->interface_id != 'S' || h->cmd_len < 6 || h->cmd_len > 16 || h->iovec_count != 0) {
        errno = EINVAL;
        return -1;
    }
    pause_request();
    // Zeroed, so a 6-byte command still gives mmc_execute defined bytes up to the end.
    uint8_t cdb[16] = {0};
    memcpy(cdb, h->cmdp, h->cmd_len);
    // For any other direction the command gets no buffer. It can then still succeed, but with
    // nothing transferred.
    int reads =
        h->dxfer_direction == SG_DXFER_FROM_DEV || h->dxfer_direction == SG_DXFER_TO_FROM_DEV;
    struct mmc_result r;
    mmc_execute(cdb, reads ? h->dxferp : NULL, reads ? h->dxfer_len : 0, &r);
    log_mmc("sg_io", cdb, &r);
    h->status = h->masked_status = h->msg_status = 0;
    h->host_status = h->driver_status = 0;
    h->sb_len_wr = 0;
    h->duration = 1;
    h->info = 0;
    // The part of the buffer left unused: 36 bytes given into a buffer of 96 leave 60.
    h->resid = (int)(h->dxfer_len - r.transferred);
    // A failed command does not make the ioctl fail. The caller finds the failure in status,
    // host_status and the sense buffer, while the return value stays 0.
    if (r.status == MMC_CHECK) {
        h->status = 0x02;
        h->masked_status = 0x01;
        h->driver_status = 0x08; /* sense data */
        h->info = SG_INFO_CHECK;
        if (h->sbp && h->mx_sb_len > 0) {
            // Never more than the caller's buffer holds, nor than the 18 bytes fill_sense makes.
            h->sb_len_wr = h->mx_sb_len < 18 ? h->mx_sb_len : 18;
            fill_sense(h->sbp, h->sb_len_wr, &r.sense);
        }
    } else if (r.status == MMC_OVERRUN) {
        h->host_status = 0x07; /* DID_ERROR */
        h->info = SG_INFO_CHECK;
        h->resid = (int)h->dxfer_len;
    }
    return 0;
}

/* ---- the CD-ROM ioctls of the Linux cdrom layer over sr ---- */

static int fail_errno(int error)
{
    errno = error;
    return -1;
}

static int toc_entry(struct cdrom_tocentry *e)
{
    const struct disc *d = &config.disc;
    if (e->cdte_format != CDROM_MSF && e->cdte_format != CDROM_LBA)
        return fail_errno(EINVAL);
    if (tray_open())
        return fail_errno(ENOMEDIUM);
    /* sr asks the drive for the TOC from that track on and takes the first entry. */
    uint32_t start = d->leadout;
    // The lead-out is reported with the control bits of the last track, so this stays as set for
    // CDROM_LEADOUT.
    const struct disc_track *t = &d->tracks[d->track_count - 1];
    int last = d->first_track + d->track_count - 1;
    if (e->cdte_track != CDROM_LEADOUT) {
        if (e->cdte_track > last)
            return fail_errno(EIO);
        // Walks down from the last track and stops at the lowest number not below the one asked
        // for. On a disc of tracks 3 to 5, track 1 therefore gives track 3.
        for (int i = d->track_count - 1; i >= 0 && d->tracks[i].number >= e->cdte_track; i--)
            t = &d->tracks[i];
        start = t->start;
    }
    e->cdte_adr = 1;
    e->cdte_ctrl = t->control;
    e->cdte_datamode = (t->control & DISC_CONTROL_DATA) ? 1 : 0;
    if (e->cdte_format == CDROM_MSF)
        lba_to_msf(start, &e->cdte_addr.msf.minute, &e->cdte_addr.msf.second,
                   &e->cdte_addr.msf.frame);
    else
        e->cdte_addr.lba = (int)start;
    return 0;
}

static int read_audio(struct cdrom_read_audio *ra, uint32_t *logged_lba)
{
    const struct disc *d = &config.disc;
    int lba;
    // MSF 00:02:00 is frame 150 and gives LBA 0; an earlier address turns negative and is refused
    // below.
    if (ra->addr_format == CDROM_MSF)
        lba =
            (ra->addr.msf.minute * 60 + ra->addr.msf.second) * 75 + ra->addr.msf.frame - MSF_OFFSET;
    else if (ra->addr_format == CDROM_LBA)
        lba = ra->addr.lba;
    else
        return fail_errno(EINVAL);
    *logged_lba = (uint32_t)lba;
    // The address is already stored for the log by now, so a request refused here is logged with
    // it. One with a bad format logs the caller's 0.
    if (lba < 0 || ra->nframes <= 0 || ra->nframes > CD_FRAMES)
        return fail_errno(EINVAL);
    // The request is counted here, so one that fails below with EIO has used up a read. One
    // refused with EINVAL above has not.
    if (tray_open() || !read_allowed())
        return fail_errno(ENOMEDIUM);
    uint32_t count = (uint32_t)ra->nframes, bad;
    /* sr reads CD-DA only: past the lead-out, across a data track or at a bad sector, the
     * whole request fails and nothing is copied. */
    if ((uint64_t)(uint32_t)lba + count > d->leadout || faulty((uint32_t)lba, count, &bad))
        return fail_errno(EIO);
    // The range lies inside the disc by now; what remains is to find a data track anywhere in it.
    for (uint32_t i = 0; i < count; i++) {
        const struct disc_track *t = disc_track_at(d, (uint32_t)lba + i);
        if (!t || (t->control & DISC_CONTROL_DATA))
            return fail_errno(EIO);
    }
    // The checks above leave the buffer untouched. A failure in the sectors' file may leave part
    // of the data in it.
    if (read_raw((uint32_t)lba, count, ra->buf) != 0)
        return fail_errno(EIO);
    return 0;
}

// Returns what the real ioctl would: -1 with errno set, 0, or for the status requests the answer
// itself. log_request restores errno, so it can stand between a failure and the return.
int drive_ioctl(int fd, unsigned long request, void *arg)
{
    (void)fd;
    const struct disc *d = &config.disc;
    char result[32];
    int status;
    switch (request) {
    case CDROMREADTOCHDR: {
        pause_request();
        struct cdrom_tochdr *h = arg;
        status = tray_open() ? fail_errno(ENOMEDIUM) : 0;
        // The header is filled only on success; without a disc the caller's struct keeps its
        // content.
        if (status == 0) {
            h->cdth_trk0 = (uint8_t)d->first_track;
            h->cdth_trk1 = (uint8_t)(d->first_track + d->track_count - 1);
        }
        log_request("ioctl=CDROMREADTOCHDR -> %s",
                    result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROMREADTOCENTRY: {
        pause_request();
        struct cdrom_tocentry *e = arg;
        status = toc_entry(e);
        log_request("ioctl=CDROMREADTOCENTRY track=%u format=%s -> %s", e->cdte_track,
                    e->cdte_format == CDROM_MSF   ? "msf"
                    : e->cdte_format == CDROM_LBA ? "lba"
                                                  : "bad",
                    result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROMREADAUDIO: {
        pause_request();
        struct cdrom_read_audio *ra = arg;
        // Stays 0 in the log when the address format is bad, as read_audio then returns before
        // setting it.
        uint32_t lba = 0;
        status = read_audio(ra, &lba);
        log_request("ioctl=CDROMREADAUDIO lba=%d frames=%d format=%s -> %s", (int)lba, ra->nframes,
                    ra->addr_format == CDROM_MSF   ? "msf"
                    : ra->addr_format == CDROM_LBA ? "lba"
                                                   : "bad",
                    result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROM_SEND_PACKET:
        return send_packet(arg);
    case SG_IO:
        return sg_io(arg);
    case SCSI_IOCTL_GET_IDLUN: {
        int *idlun = arg; /* host 0, channel 0, id 0, lun 0 */
        // The caller must pass room for two ints.
        idlun[0] = idlun[1] = 0;
        log_request("ioctl=SCSI_IOCTL_GET_IDLUN -> ok");
        return 0;
    }
    case SCSI_IOCTL_GET_BUS_NUMBER:
        *(int *)arg = 0;
        log_request("ioctl=SCSI_IOCTL_GET_BUS_NUMBER -> ok");
        return 0;
    case CDROM_DRIVE_STATUS:
        // The return value is itself the answer, so an open tray is a status here and not an
        // error.
        status = tray_open() ? CDS_TRAY_OPEN : CDS_DISC_OK;
        log_request("ioctl=CDROM_DRIVE_STATUS -> %d", status);
        return status;
    case CDROM_DISC_STATUS: {
        int audio = 0, data = 0;
        for (int i = 0; i < d->track_count; i++)
            (d->tracks[i].control & DISC_CONTROL_DATA) ? ++data : ++audio;
        // The tray comes first: the track counts still describe the configured disc after it has
        // been ejected.
        status = tray_open()  ? CDS_TRAY_OPEN
                 : data == 0  ? CDS_AUDIO
                 : audio == 0 ? CDS_DATA_1
                              : CDS_MIXED;
        log_request("ioctl=CDROM_DISC_STATUS -> %d", status);
        return status;
    }
    case CDROM_MEDIA_CHANGED:
        // Says 1 on each call once the tray is open, not just on the first one.
        status = tray_open();
        log_request("ioctl=CDROM_MEDIA_CHANGED -> %d", status);
        return status;
    case CDROM_GET_CAPABILITY:
        status = CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION |
                 CDC_MCN | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_RESET | CDC_DRIVE_STATUS |
                 CDC_GENERIC_PACKET;
        log_request("ioctl=CDROM_GET_CAPABILITY -> 0x%x", status);
        return status;
    case CDROMMULTISESSION: {
        struct cdrom_multisession *ms = arg;
        if (ms->addr_format != CDROM_MSF && ms->addr_format != CDROM_LBA)
            status = fail_errno(EINVAL);
        else if (tray_open())
            status = fail_errno(ENOMEDIUM);
        else {
            /* One session: the last one starts at the disc's start. */
            ms->xa_flag = 0;
            // The answer uses the format the caller asked for: 00:02:00 or LBA 0.
            if (ms->addr_format == CDROM_MSF)
                lba_to_msf(0, &ms->addr.msf.minute, &ms->addr.msf.second, &ms->addr.msf.frame);
            else
                ms->addr.lba = 0;
            status = 0;
        }
        log_request("ioctl=CDROMMULTISESSION -> %s",
                    result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROM_GET_MCN: {
        struct cdrom_mcn *mcn = arg;
        status = tray_open() ? fail_errno(ENOMEDIUM) : 0;
        if (status == 0)
            memset(mcn->medium_catalog_number, 0,
                   sizeof mcn->medium_catalog_number); /* none on the disc */
        log_request("ioctl=CDROM_GET_MCN -> %s", result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROMSUBCHNL: {
        struct cdrom_subchnl *q = arg;
        if (q->cdsc_format != CDROM_MSF && q->cdsc_format != CDROM_LBA)
            status = fail_errno(EINVAL);
        else if (tray_open())
            status = fail_errno(ENOMEDIUM);
        else {
            /* Nothing plays: no audio status, the head at the first track. */
            uint8_t format = q->cdsc_format;
            // Clears the whole struct, the caller's format included, so that was saved above and
            // is put back next.
            memset(q, 0, sizeof *q);
            q->cdsc_format = format;
            q->cdsc_audiostatus = CDROM_AUDIO_NO_STATUS;
            q->cdsc_adr = 1;
            q->cdsc_ctrl = d->tracks[0].control;
            q->cdsc_trk = d->tracks[0].number;
            q->cdsc_ind = 1;
            if (format == CDROM_MSF) {
                lba_to_msf(d->tracks[0].start, &q->cdsc_absaddr.msf.minute,
                           &q->cdsc_absaddr.msf.second, &q->cdsc_absaddr.msf.frame);
                // The head stands at the start of the track, so the position within it is zero.
                // The LBA branch gets the same from the memset.
                q->cdsc_reladdr.msf.minute = q->cdsc_reladdr.msf.second =
                    q->cdsc_reladdr.msf.frame = 0;
            } else {
                q->cdsc_absaddr.lba = (int)d->tracks[0].start;
            }
            status = 0;
        }
        log_request("ioctl=CDROMSUBCHNL -> %s", result_text(status, errno, result, sizeof result));
        return status;
    }
    case CDROMVOLREAD: {
        struct cdrom_volctrl *v = arg;
        v->channel0 = v->channel1 = v->channel2 = v->channel3 = 0xff;
        log_request("ioctl=CDROMVOLREAD -> ok");
        return 0;
    }
    case CDROM_SELECT_SPEED:
        // The speed is the argument itself, not a pointer to it. It is logged and has no other
        // effect.
        log_request("ioctl=CDROM_SELECT_SPEED speed=%lu -> ok", (unsigned long)(uintptr_t)arg);
        return 0;
    case DVD_READ_STRUCT:
        /* The cdrom layer refuses DVD requests on a drive that reads no DVDs. */
        log_request("ioctl=DVD_READ_STRUCT -> ENOSYS");
        return fail_errno(ENOSYS);
    default:
        // The log line gives the number of a request the emulator does not know, which shows what
        // a program asked for in vain.
        log_request("ioctl=0x%lx -> ENOTTY (not served)", request);
        return fail_errno(ENOTTY);
    }
}
