/* The disc in the emulated drive: a cue sheet with one BINARY file of raw 2,352-byte
 * sectors and INDEX 01 of each track, as cda-mkdisc writes it. */
#ifndef CD_EMULATOR_DISC_H
#define CD_EMULATOR_DISC_H

#include <limits.h>
#include <stdint.h>

#define DISC_SECTOR_BYTES 2352
#define DISC_MAX_TRACKS 99
#define DISC_CONTROL_DATA 0x04
/* An MSF address counts the 2 s of lead-in before LBA 0. */
#define DISC_MSF_OFFSET 150

struct disc_track {
    uint8_t number;
    uint8_t control; /* 0 audio, DISC_CONTROL_DATA data */
    uint32_t start; /* LBA, without the 150-frame offset */
};

struct disc {
    int first_track;
    int track_count;
    struct disc_track tracks[DISC_MAX_TRACKS];
    uint32_t leadout;
    char bin_path[PATH_MAX];
};

/* 0, or -1 with a reason in `error` (a sheet this reader does not take, a file missing). */
int disc_load(const char *cue_path, struct disc *d, char *error, int error_size);

/* The track holding `lba` (the first one before its INDEX 01), or NULL from the lead-out on. */
const struct disc_track *disc_track_at(const struct disc *d, uint32_t lba);

/* 0 with `count` raw sectors from `lba` in `out`, or -1 when the sectors' file cannot give
 * them all. */
int disc_read_sectors(const struct disc *d, uint32_t lba, uint32_t count, uint8_t *out);

/* The MSF address of `lba`. */
void disc_lba_to_msf(uint32_t lba, uint8_t *m, uint8_t *s, uint8_t *f);

#endif
