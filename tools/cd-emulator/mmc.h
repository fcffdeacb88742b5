/* The MMC commands the drive answers, as a CD-ROM drive behind the sr driver answers them:
 * data-in cut to the allocation length, and the sense data a drive gives for what it
 * refuses. The two ioctls that carry a command to it are in packet.c. */
#ifndef CD_EMULATOR_MMC_H
#define CD_EMULATOR_MMC_H

#include <stdint.h>

enum mmc_status { MMC_GOOD, MMC_CHECK, MMC_OVERRUN };

struct sense {
    uint8_t key, asc, ascq;
    int has_lba;
    uint32_t lba;
};

struct mmc_result {
    enum mmc_status status;
    struct sense sense; /* for MMC_CHECK */
    uint32_t transferred;
};

/* Runs the command `cdb` with `buflen` bytes of data-in room at `buf` (NULL with 0). */
void mmc_execute(const uint8_t *cdb, uint8_t *buf, uint32_t buflen, struct mmc_result *r);

/* Fixed-format sense data of `s`, its first `room` bytes, into `out`. */
void mmc_fill_sense(uint8_t *out, uint32_t room, const struct sense *s);

/* Logs a command served, `via` naming the ioctl that carried it ("packet", "sg_io"). */
void mmc_log(const char *via, const uint8_t *cdb, const struct mmc_result *r);

#endif
