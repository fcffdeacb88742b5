#define _GNU_SOURCE
#include "faults.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "config.h"
#include "log.h"

void pause_request(void)
{
    if (config.delay_ms > 0) {
        struct timespec t = {config.delay_ms / 1000, (config.delay_ms % 1000) * 1000000L};
        /* A signal leaves the unslept time in t, so the loop finishes the delay. */
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
}

/* The sector reads served so far by every process of the drive, one more if `add`. */
static long read_state(int add)
{
    if (!config.state_path[0])
        return 0;
    int fd = open(config.state_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        die("%s: %s", config.state_path, strerror(errno));
    /* Held until close, so that two processes cannot read the same count and lose an increment. */
    flock(fd, LOCK_EX);
    long count = 0;
    char text[32] = "";
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0)
        count = strtol(text, NULL, 10);
    if (add) {
        ++count;
        int length = snprintf(text, sizeof text, "%ld\n", count);
        if (pwrite(fd, text, (size_t)length, 0) != length)
            die("%s: cannot count the reads", config.state_path);
    }
    close(fd);
    return count;
}

int tray_open(void)
{
    return config.eject_after >= 0 && read_state(0) >= config.eject_after;
}

int read_allowed(void)
{
    if (config.eject_after < 0 && config.swap_after < 0)
        return 1;
    long served = read_state(1);
    return config.eject_after < 0 || served <= config.eject_after;
}

/* This process's view of a swap: each process of the drive (its own descriptor queue
 * in the sr driver) gets the events once. */
static int swapped, unit_attention, media_change;

void observe_swap(void)
{
    if (config.swap_after < 0 || swapped || read_state(0) < config.swap_after)
        return;
    swapped = unit_attention = media_change = 1;
}

const struct disc *current_disc(void)
{
    return swapped ? &config.swap_disc : &config.disc;
}

int take_unit_attention(void)
{
    int taken = unit_attention;
    unit_attention = 0;
    return taken;
}

int take_media_change(void)
{
    int taken = media_change;
    media_change = unit_attention = 0; /* the check's TEST UNIT READY takes the attention */
    return taken;
}

/* The largest range whose reads are counted sector by sector (--fail-reads). */
#define MAX_COUNTED_SECTORS (1u << 20)

/* The reads each failing sector has met in this process, a count per sector of a range. */
static uint32_t *reads_met[MAX_FAULT_RANGES];
static pthread_mutex_t reads_lock = PTHREAD_MUTEX_INITIALIZER;

/* Whether the read meets sector `lba` of range `i` while it still fails: counted. */
static int still_failing(int i, uint32_t lba)
{
    if (config.fail_reads == 0)
        return 1;
    uint32_t span = config.fault_last[i] - config.fault_first[i] + 1;
    if (span > MAX_COUNTED_SECTORS)
        die("CDA_CD_EMU_FAIL_READS: a range of more than %u sectors", MAX_COUNTED_SECTORS);
    if (!reads_met[i] && !(reads_met[i] = calloc(span, sizeof *reads_met[i])))
        die("CDA_CD_EMU_FAIL_READS: out of memory");
    uint32_t *met = &reads_met[i][lba - config.fault_first[i]];
    return (*met)++ < (uint32_t)config.fail_reads;
}

int faulty(uint32_t lba, uint32_t count, uint32_t *bad)
{
    int failed = 0;
    if (count == 0)
        return 0;
    pthread_mutex_lock(&reads_lock);
    for (int i = 0; i < config.fault_count; i++) {
        uint32_t first = config.fault_first[i], last = config.fault_last[i];
        if (!(first < lba + count && last >= lba))
            continue;
        uint32_t from = first > lba ? first : lba;
        uint32_t to = last < lba + count - 1 ? last : lba + count - 1;
        /* Every failing sector the read covers counts the read, the first one still failing
         * is the one reported. */
        for (uint32_t s = from; s <= to; s++)
            if (still_failing(i, s) && !failed) {
                *bad = s;
                failed = 1;
            }
    }
    pthread_mutex_unlock(&reads_lock);
    return failed;
}
