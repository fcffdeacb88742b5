/* The disc in the emulated drive: a cue sheet with one BINARY file of raw 2,352-byte
 * sectors, as cda-mkdisc or a ripper writes it (INDEX lines, PREGAP and POSTGAP silence,
 * FLAGS), and the CD-Text packs of an optional CDTEXTFILE. */
#ifndef CD_EMULATOR_DISC_H
#define CD_EMULATOR_DISC_H

#include <limits.h>
#include <stdint.h>

#include "cd_da.h"

#define DISC_MAX_TRACKS 99
#define DISC_CONTROL_DATA 0x04
/* FLAGS PRE, DCP and 4CH: the control bits a TOC entry carries for them. */
#define DISC_CONTROL_PRE_EMPHASIS 0x01
#define DISC_CONTROL_COPY 0x02
#define DISC_CONTROL_FOUR_CHANNEL 0x08
/* A track's POSTGAP and the next one's PREGAP meet in one stretch; the last POSTGAP ends the disc.
 */
#define DISC_MAX_GAPS (DISC_MAX_TRACKS + 1)
#define DISC_TEXT_MAX_BYTES (CD_TEXT_HEADER_BYTES + CD_TEXT_MAX_PACKS * CD_TEXT_PACK_BYTES)

struct disc_track {
    uint8_t number;
    uint8_t control; /* DISC_CONTROL_DATA for data, and its FLAGS */
    uint32_t start; /* LBA, without the 150-frame offset */
};

/* Sectors of silence that lie on the disc and not in the sectors' file (PREGAP, POSTGAP). */
struct disc_gap {
    uint32_t start; /* LBA */
    uint32_t count;
};

struct disc {
    int first_track;
    int track_count;
    struct disc_track tracks[DISC_MAX_TRACKS];
    uint32_t leadout;
    int gap_count;
    struct disc_gap gaps[DISC_MAX_GAPS]; /* in the order of the disc */
    char bin_path[PATH_MAX];
    /* The CD-Text as READ TOC format 5 returns it: its data length (2 + the packs' bytes,
     * big-endian), 2 reserved bytes, the packs; text_bytes 0 for a disc without. */
    uint32_t text_bytes;
    uint8_t text[DISC_TEXT_MAX_BYTES + 1]; /* + the NUL byte some writers end the file with */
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
