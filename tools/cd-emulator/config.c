/*
 * Turns the environment into the one `config` that the drive's entry points share, and tells
 * whether a path or descriptor is the placeholder file standing for the device. The first
 * drive_active() in a process loads it all under pthread_once; config may be read only after that
 * call. drive_path() is the exception and looks at the environment alone. A bad setting ends in
 * die() and is not passed over.
 */
#define _GNU_SOURCE
#include "config.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "drive.h"
#include "log.h"

/* A SCSI CD-ROM, as /dev/sr0 is. */
#define DEVICE_MAJOR 11
#define DEVICE_MINOR 0

struct drive_config config;
static pthread_once_t config_once = PTHREAD_ONCE_INIT;

/* stat without this library's own interposed stat. */
static int raw_statx(int dirfd, const char *path, int flags, struct statx *out)
{
    return (int)syscall(SYS_statx, dirfd, path, flags, STATX_BASIC_STATS, out);
}

/* An unset or empty variable gives the fallback. Negative text is refused, so a result of -1 can
   only be the fallback, which callers use for "never". */
static long number_from(const char *name, long fallback)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return fallback;
    char *end;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (*end || errno || value < 0)
        die("%s: not a count: '%s'", name, text);
    return value;
}

/* "100,200-210" calls add(100, 100) and then add(200, 210). Null or empty text calls nothing, and
   a comma at the end is accepted. */
void parse_sector_list(const char *name, const char *text,
                       void (*add)(uint32_t first, uint32_t last, void *context), void *context)
{
    while (text && *text) {
        char *end;
        errno = 0;
        unsigned long first = strtoul(text, &end, 10), last = first;
        if (end == text || errno)
            die("%s: not a list of sectors: '%s'", name, text);
        if (*end == '-') {
            const char *from = end + 1;
            last = strtoul(from, &end, 10);
            if (end == from || errno || last < first)
                die("%s: not a range: '%s'", name, text);
        }
        /* Checking `last` is enough, as `first` is never above it; the casts below then lose
           nothing. */
        if (last > UINT32_MAX)
            die("%s: past the last sector address: '%s'", name, text);
        add((uint32_t)first, (uint32_t)last, context);
        if (*end == ',')
            ++end;
        else if (*end)
            die("%s: not a list of sectors: '%s'", name, text);
        text = end;
    }
}

/* Sectors (LBA) that fail whenever a read covers them. */
static void add_fault(uint32_t first, uint32_t last, void *context)
{
    (void)context;
    /* Tested before the write, so the two arrays, filled in step, are never overrun. */
    if (config.fault_count == MAX_FAULT_RANGES)
        die("CDA_CD_EMU_FAIL_SECTORS: more than %d ranges", MAX_FAULT_RANGES);
    config.fault_first[config.fault_count] = first;
    config.fault_last[config.fault_count++] = last;
}

static void copy_path(char *to, const char *name)
{
    const char *value = getenv(name);
    /* snprintf returns the length the whole text needs, so PATH_MAX or more means it was cut. With
       the variable unset, `to` keeps the zero bytes of the static config and reads as empty. */
    if (value && snprintf(to, PATH_MAX, "%s", value) >= PATH_MAX)
        die("%s: path too long", name);
}

/* Without an image the function returns with config.active still 0, which leaves the drive off.
   Everything else must load before active is set at the end. */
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
    /* Device and inode together identify the placeholder, whichever name it is later opened by. */
    config.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    config.ino = st.stx_ino;
    copy_path(config.log_path, "CDA_CD_LOG");
    copy_path(config.state_path, "CDA_CD_EMU_STATE");
    config.eject_after = number_from("CDA_CD_EMU_EJECT_AFTER", -1);
    config.delay_ms = number_from("CDA_CD_EMU_DELAY_MS", 0);
    /* Zero counts as a request too; only the -1 fallback goes without the shared state file. */
    if (config.eject_after >= 0 && !config.state_path[0])
        die("CDA_CD_EMU_EJECT_AFTER needs CDA_CD_EMU_STATE, the count shared by the processes");
    config.swap_after = number_from("CDA_CD_EMU_SWAP_AFTER", -1);
    if (config.swap_after >= 0) {
        const char *other = getenv("CDA_CD_EMU_SWAP_IMAGE");
        if (!other || !*other)
            die("CDA_CD_EMU_SWAP_AFTER needs CDA_CD_EMU_SWAP_IMAGE, the disc put in");
        if (!config.state_path[0])
            die("CDA_CD_EMU_SWAP_AFTER needs CDA_CD_EMU_STATE, the count shared by the processes");
        if (disc_load(other, &config.swap_disc, error, (int)sizeof error) != 0)
            die("%s", error);
    }
    parse_sector_list("CDA_CD_EMU_FAIL_SECTORS", getenv("CDA_CD_EMU_FAIL_SECTORS"), add_fault,
                      NULL);
    config.fail_reads = number_from("CDA_CD_EMU_FAIL_READS", 0);
    config.active = 1;
}

int drive_active(void)
{
    /* Threads that arrive during the load wait here until it is done. The load itself must not
       come back to this call, since pthread_once would wait on itself. */
    pthread_once(&config_once, load_config);
    return config.active;
}

const char *drive_path(const char *path)
{
    /* The environment alone: this is asked from open() and stat(), which the drive's own
     * loading calls too. */
    const char *name = getenv("CDA_CD_DEVICE_NAME"), *device = getenv("CDA_CD_DEVICE");
    if (path && name && *name && device && *device && getenv("CDA_CD_EMU_IMAGE") &&
        strcmp(path, name) == 0)
        return device;
    return path;
}

int drive_is_placeholder(uint64_t dev, uint64_t ino)
{
    /* The active test comes first because dev and ino are meaningful only once loaded. */
    return drive_active() && dev == config.dev && ino == config.ino;
}

int drive_owns_fd(int fd)
{
    struct statx st;
    /* With AT_EMPTY_PATH the descriptor itself is examined. Negative values are turned away first,
       as AT_FDCWD is one and would name the working directory. A failed statx counts as not the
       drive's. */
    if (!drive_active() || fd < 0 || raw_statx(fd, "", AT_EMPTY_PATH, &st) != 0)
        return 0;
    return makedev(st.stx_dev_major, st.stx_dev_minor) == config.dev && st.stx_ino == config.ino;
}

void drive_device_numbers(unsigned *major, unsigned *minor)
{
    *major = DEVICE_MAJOR;
    *minor = DEVICE_MINOR;
}
