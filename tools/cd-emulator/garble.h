/* Sectors a drive misreads without knowing it (CDA_CD_EMU_GARBLE_SECTORS, "100,200-210"):
 * the first read of each returns wrong bytes and no error, as a drive does on a scratch;
 * later reads return the disc's bytes. Counted in each process. */
#ifndef CD_EMULATOR_GARBLE_H
#define CD_EMULATOR_GARBLE_H

#include <stdint.h>

/* `count` raw sectors from `lba` just read into `buf`: those read for the first time among
 * the garbled ones are changed. */
void garble_first_reads(uint32_t lba, uint32_t count, uint8_t *buf);

#endif
