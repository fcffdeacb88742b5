/* The drive as the environment configures it in each process (scripts/with-cd-drive sets
 * the variables): the disc, the placeholder file that stands for the device, the log, and
 * the faults asked for (a disc swap among them). Read once, on the first request; unchanged after.
 */
#ifndef CD_EMULATOR_CONFIG_H
#define CD_EMULATOR_CONFIG_H

#include <limits.h>
#include <stdint.h>

#include "disc.h"

#define MAX_FAULT_RANGES 64

struct drive_config {
    int active;
    struct disc disc;
    uint64_t dev, ino; /* the placeholder's */
    char log_path[PATH_MAX]; /* CDA_CD_LOG, or empty */
    char state_path[PATH_MAX]; /* CDA_CD_EMU_STATE: the reads counted across processes */
    long eject_after; /* -1: never */
    long swap_after; /* -1: never; else the reads served before swap_disc replaces disc */
    struct disc swap_disc;
    long delay_ms;
    int fault_count;
    uint32_t fault_first[MAX_FAULT_RANGES], fault_last[MAX_FAULT_RANGES];
    long fail_reads; /* 0: the sectors always fail; else each fails its first N reads */
};

/* Filled by drive_active(), which every entry point of the drive asks first. */
extern struct drive_config config;

/* The disc in the drive for the request being served: swap_disc once swap_after reads
 * have been served (faults.c decides it at the start of each request). */
const struct disc *current_disc(void);

/* "100,200-210" in the environment variable `name` (text as given), each range handed to
 * add(first, last, context) in order; anything else stops the process with the reason. */
void parse_sector_list(const char *name, const char *text,
                       void (*add)(uint32_t first, uint32_t last, void *context), void *context);

#endif
