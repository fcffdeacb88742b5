/* The faults the environment asks for (config.h), as requests meet them: a delay before
 * each command, the tray that opens (or the disc that is swapped) after a number of sector
 * reads counted across all the processes of the drive, and sectors that fail whenever a
 * read covers them. */
#ifndef CD_EMULATOR_FAULTS_H
#define CD_EMULATOR_FAULTS_H

#include <stdint.h>

/* Waits CDA_CD_EMU_DELAY_MS, if any: the cost of a command that reaches the drive. */
void pause_request(void);
/* At the start of each request: whether the disc was swapped, as this process sees it. */
void observe_swap(void);
/* Once after a swap, the drive's UNIT ATTENTION (6/28/00) to the first command: 1 when
 * this command takes it. */
int take_unit_attention(void);
/* Once after a swap, what CDROM_MEDIA_CHANGED reports (the sr driver keeps the event): 1
 * when this call takes it. */
int take_media_change(void);
/* Whether the tray has opened: the reads allowed have all been served. */
int tray_open(void);
/* A read of sectors: counted, and refused once the tray has opened. */
int read_allowed(void);
/* Whether a failing sector is among `count` from `lba`, the first of them in `bad`; with
 * CDA_CD_EMU_FAIL_READS N, a sector fails the first N reads that cover it, in each
 * process, then reads right. */
int faulty(uint32_t lba, uint32_t count, uint32_t *bad);

#endif
