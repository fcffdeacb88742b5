#define _GNU_SOURCE
#include "garble.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include "cd_da.h"
#include "log.h"

#define MAX_GARBLED 4096

static uint32_t garbled[MAX_GARBLED];
static unsigned char served[MAX_GARBLED];
static int garbled_count;
static pthread_once_t garble_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t garble_lock = PTHREAD_MUTEX_INITIALIZER;

static void load_garbled(void)
{
    const char *text = getenv("CDA_CD_EMU_GARBLE_SECTORS");
    while (text && *text) {
        char *end;
        errno = 0;
        unsigned long first = strtoul(text, &end, 10), last = first;
        if (end == text || errno)
            die("CDA_CD_EMU_GARBLE_SECTORS: not a list of sectors: '%s'", text);
        if (*end == '-') {
            const char *from = end + 1;
            last = strtoul(from, &end, 10);
            if (end == from || errno || last < first)
                die("CDA_CD_EMU_GARBLE_SECTORS: not a range: '%s'", text);
        }
        if (last > UINT32_MAX)
            die("CDA_CD_EMU_GARBLE_SECTORS: past the last sector address: '%s'", text);
        if (last - first >= (unsigned long)(MAX_GARBLED - garbled_count))
            die("CDA_CD_EMU_GARBLE_SECTORS: more than %d sectors", MAX_GARBLED);
        for (unsigned long s = first; s <= last; s++)
            garbled[garbled_count++] = (uint32_t)s;
        if (*end == ',')
            ++end;
        else if (*end)
            die("CDA_CD_EMU_GARBLE_SECTORS: not a list of sectors: '%s'", text);
        text = end;
    }
}

void garble_first_reads(uint32_t lba, uint32_t count, uint8_t *buf)
{
    pthread_once(&garble_once, load_garbled);
    pthread_mutex_lock(&garble_lock);
    for (int i = 0; i < garbled_count; i++) {
        uint32_t s = garbled[i];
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
