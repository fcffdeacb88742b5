/* The faults the environment asks for (config.h), as requests meet them: a delay before
 * each request, the tray that opens after a number of sector reads counted across all the
 * processes of the drive, and sectors that fail whenever a read covers them. */
#ifndef CD_EMULATOR_FAULTS_H
#define CD_EMULATOR_FAULTS_H

#include <stdint.h>

/* Waits CDA_CD_EMU_DELAY_MS, if any. */
void pause_request(void);
/* Whether the tray has opened: the reads allowed have all been served. */
int tray_open(void);
/* A read of sectors: counted, and refused once the tray has opened. */
int read_allowed(void);
/* Whether a failing sector is among `count` from `lba`, the first of them in `bad`; with
 * CDA_CD_EMU_FAIL_READS N, a sector fails the first N reads that cover it, in each
 * process, then reads right. */
int faulty(uint32_t lba, uint32_t count, uint32_t *bad);

#endif
