/*
 * Spoils the first copy of each sector on a configured list by flipping the low bit of every other
 * byte, and lets later reads through unchanged. The list is parsed once, on the first call, into a
 * fixed table; a parallel array of flags, changed under the mutex, remembers which entries have
 * had their bad read.
 */
#define _GNU_SOURCE
#include "garble.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include "cd_da.h"
#include "config.h"
#include "log.h"

#define MAX_GARBLED 4096

static uint32_t garbled[MAX_GARBLED];
static unsigned char served[MAX_GARBLED];
static int garbled_count;
static pthread_once_t garble_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t garble_lock = PTHREAD_MUTEX_INITIALIZER;

static void add_garbled(uint32_t first, uint32_t last, void *context)
{
    (void)context;
    /* With 4,090 sectors stored, 6 places remain: a range of 6 has a difference of 5 and fits, a
       range of 7 gives 6 and stops the program. */
    if (last - first >= (uint32_t)(MAX_GARBLED - garbled_count))
        die("CDA_CD_EMU_GARBLE_SECTORS: more than %d sectors", MAX_GARBLED);
    for (uint64_t s = first; s <= last; s++)
        garbled[garbled_count++] = (uint32_t)s;
}

static void load_garbled(void)
{
    parse_sector_list("CDA_CD_EMU_GARBLE_SECTORS", getenv("CDA_CD_EMU_GARBLE_SECTORS"),
                      add_garbled, NULL);
}

void garble_first_reads(uint32_t lba, uint32_t count, uint8_t *buf)
{
    pthread_once(&garble_once, load_garbled);
    pthread_mutex_lock(&garble_lock);
    for (int i = 0; i < garbled_count; i++) {
        uint32_t s = garbled[i];
        /* The first test keeps s - lba from wrapping below zero, and comparing that difference
           with count avoids computing lba + count, which could overflow. */
        if (s < lba || s - lba >= count || served[i])
            continue;
        served[i] = 1;
        /* Every sample off by a little: wrong, yet as loud as the music around it. */
        uint8_t *sector = buf + (size_t)(s - lba) * SECTOR_BYTES;
        for (uint32_t b = 0; b < SECTOR_BYTES; b += 2)
            sector[b] ^= 0x01;
    }
    pthread_mutex_unlock(&garble_lock);
}
