#define _GNU_SOURCE
#include "mmc.h"

#include <linux/cdrom.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "config.h"
#include "faults.h"
#include "garble.h"
#include "log.h"

/* One command as a handler sees it. */
struct mmc_command {
    const uint8_t *cdb;
    uint8_t *buf;
    uint32_t buflen;
    int no_medium; /* the tray is open */
};

static uint32_t get_be16(const uint8_t *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

static uint32_t get_be24(const uint8_t *p)
{
    return (uint32_t)p[0] << 16 | get_be16(p + 1);
}

static uint32_t get_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | get_be24(p + 1);
}

static void put_be16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static void put_be32(uint8_t *p, uint32_t v)
{
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}

static enum mmc_status check(struct mmc_result *r, uint8_t key, uint8_t asc, uint8_t ascq)
{
    r->status = MMC_CHECK;
    r->sense.key = key;
    r->sense.asc = asc;
    r->sense.ascq = ascq;
    return r->status;
}

/* ILLEGAL REQUEST, INVALID FIELD IN CDB: the answer to most of what this drive refuses. */
static enum mmc_status invalid_field(struct mmc_result *r)
{
    return check(r, 5, 0x24, 0x00);
}

/* Data-in of `length` bytes (the allocation length cuts it short, as drives do). */
static enum mmc_status give(const struct mmc_command *c, struct mmc_result *r, const uint8_t *data,
                            uint32_t length, uint32_t allocation)
{
    uint32_t n = length < allocation ? length : allocation;
    if (n > c->buflen)
        n = c->buflen;
    if (n > 0) /* buf or data may be NULL then: undefined for memcpy even at 0 bytes */
        memcpy(c->buf, data, n);
    r->transferred = n;
    r->status = MMC_GOOD;
    return r->status;
}

/* ---- TEST UNIT READY, INQUIRY, READ CAPACITY ---- */

static enum mmc_status test_unit_ready(const struct mmc_command *c, struct mmc_result *r)
{
    return give(c, r, NULL, 0, 0);
}

static enum mmc_status inquiry(const struct mmc_command *c, struct mmc_result *r)
{
    if (c->cdb[1] & 0x01)
        return invalid_field(r); /* no vital product data pages */
    uint8_t data[36] = {0x05, 0x80, 0x05, 0x02, 31};
    memcpy(data + 8, "EMULATED", 8);
    memcpy(data + 16, "CD-ROM FROM IMG ", 16);
    memcpy(data + 32, "1.0 ", 4);
    return give(c, r, data, sizeof data, get_be16(c->cdb + 3));
}

static enum mmc_status read_capacity(const struct mmc_command *c, struct mmc_result *r)
{
    uint8_t data[8];
    put_be32(data, current_disc()->leadout - 1);
    put_be32(data + 4, DATA_SECTOR_BYTES);
    return give(c, r, data, sizeof data, sizeof data);
}

/* ---- READ TOC/PMA/ATIP: formats 0 (tracks), 1 (session), 2 (full TOC), 5 (CD-TEXT) ---- */

/* Room for the longest answer: the full TOC of 99 tracks and its three points. */
#define TOC_ROOM (4 + 11 * (DISC_MAX_TRACKS + 3))

static uint8_t adr_control(const struct disc_track *t)
{
    return (uint8_t)(0x10 | t->control);
}

static void put_address(uint8_t *p, uint32_t lba, int msf)
{
    if (msf) {
        p[0] = 0;
        disc_lba_to_msf(lba, &p[1], &p[2], &p[3]);
    } else {
        put_be32(p, lba);
    }
}

/* One track descriptor of formats 0 and 1, at `e`. */
static uint32_t put_track(uint8_t *e, const struct disc_track *t, uint8_t number, uint32_t lba,
                          int msf)
{
    memset(e, 0, 8);
    e[1] = adr_control(t);
    e[2] = number;
    put_address(e + 4, lba, msf);
    return 8;
}

/* The tracks from `from` on, then the lead-out; 0 for a track past the last. */
static uint32_t toc_tracks(uint8_t *data, int from, int msf)
{
    const struct disc *d = current_disc();
    int last = d->first_track + d->track_count - 1;
    if (from > last && from != CDROM_LEADOUT)
        return 0;
    uint32_t n = 4;
    for (int i = 0; i < d->track_count; i++) {
        const struct disc_track *t = &d->tracks[i];
        if (from == CDROM_LEADOUT || t->number < from)
            continue;
        n += put_track(data + n, t, t->number, t->start, msf);
    }
    n += put_track(data + n, &d->tracks[d->track_count - 1], CDROM_LEADOUT, d->leadout, msf);
    data[2] = (uint8_t)d->first_track;
    data[3] = (uint8_t)last;
    return n;
}

/* The first track of the last (the only) session. */
static uint32_t toc_session(uint8_t *data, int msf)
{
    const struct disc_track *first = &current_disc()->tracks[0];
    uint32_t n = 4 + put_track(data + 4, first, first->number, first->start, msf);
    data[2] = data[3] = 1;
    return n;
}

/* One session: the points A0 (first track), A1 (last track), A2 (lead-out), then the
 * tracks. */
static uint32_t toc_full(uint8_t *data)
{
    const struct disc *d = current_disc();
    const struct disc_track *first = &d->tracks[0], *final = &d->tracks[d->track_count - 1];
    uint32_t n = 4;
    for (int point = 0; point < 3 + d->track_count; point++) {
        uint8_t *e = data + n;
        memset(e, 0, 11);
        e[0] = 1;
        if (point == 0) {
            e[1] = adr_control(first);
            e[3] = 0xa0;
            e[8] = first->number;
        } else if (point == 1) {
            e[1] = adr_control(final);
            e[3] = 0xa1;
            e[8] = final->number;
        } else if (point == 2) {
            e[1] = adr_control(final);
            e[3] = 0xa2;
            disc_lba_to_msf(d->leadout, &e[8], &e[9], &e[10]);
        } else {
            const struct disc_track *t = &d->tracks[point - 3];
            e[1] = adr_control(t);
            e[3] = t->number;
            disc_lba_to_msf(t->start, &e[8], &e[9], &e[10]);
        }
        n += 11;
    }
    data[2] = data[3] = 1;
    return n;
}

static enum mmc_status read_toc(const struct mmc_command *c, struct mmc_result *r)
{
    const uint8_t *cdb = c->cdb;
    int msf = (cdb[1] & 0x02) != 0;
    int format = cdb[2] & 0x0f;
    if (format == 0)
        format = cdb[9] >> 6; /* the older place of the format */
    if (format == 5) {
        /* CD-TEXT: the MSF bit and the track field mean nothing for it, as MMC has it. */
        const struct disc *d = current_disc();
        if (d->text_bytes == 0)
            return invalid_field(r);
        return give(c, r, d->text, d->text_bytes, get_be16(cdb + 7));
    }
    uint8_t data[TOC_ROOM];
    uint32_t n = 0;
    if (format == 0)
        n = toc_tracks(data, cdb[6], msf);
    else if (format == 1)
        n = toc_session(data, msf);
    else if (format == 2)
        n = toc_full(data);
    if (n == 0)
        return invalid_field(r);
    put_be16(data, n - 2);
    return give(c, r, data, n, get_be16(cdb + 7));
}

/* ---- READ CD: CD-DA sectors of 2,352 bytes, or a data track's 2,048 bytes of user data ---- */

static int is_data(uint32_t lba)
{
    return (disc_track_at(current_disc(), lba)->control & DISC_CONTROL_DATA) != 0;
}

/* Whether every sector is of the type asked for (0: any, but one type throughout; 1: CD-DA;
 * 2 to 5: data), as one command may run across tracks. */
static int sector_types_match(uint32_t lba, uint32_t count, int expected)
{
    int data_track = is_data(lba);
    for (uint32_t i = 0; i < count; i++) {
        int data = is_data(lba + i);
        if (expected == 0 ? data != data_track : (data && expected == 1) || (!data && expected > 1))
            return 0;
    }
    return 1;
}

static enum mmc_status read_cd(const struct mmc_command *c, struct mmc_result *r)
{
    const uint8_t *cdb = c->cdb;
    int expected = (cdb[1] >> 2) & 7;
    int32_t lba = (int32_t)get_be32(cdb + 2);
    uint32_t count = get_be24(cdb + 6);
    uint8_t main_channel = cdb[9] & 0xf8;
    if ((cdb[9] & 0x06) || (cdb[10] & 0x07) || expected > 5)
        return invalid_field(r); /* C2 errors and sub-channel: this drive gives neither */
    if (lba < 0 || (uint64_t)(uint32_t)lba + count > current_disc()->leadout)
        return check(r, 5, 0x21, 0x00);
    if (count == 0)
        return give(c, r, NULL, 0, 0);
    if (!sector_types_match((uint32_t)lba, count, expected))
        return check(r, 5, 0x64, 0x00);
    int data_track = is_data((uint32_t)lba);
    uint32_t unit = SECTOR_BYTES, skip = 0;
    if (main_channel == 0)
        unit = 0;
    else if (data_track && main_channel == 0x10)
        unit = DATA_SECTOR_BYTES, skip = 16;
    else if (data_track && main_channel != 0xf8)
        return invalid_field(r);
    if (!read_allowed())
        return check(r, 2, 0x3a, 0x00);
    uint32_t bad;
    if (faulty((uint32_t)lba, count, &bad)) {
        check(r, 3, 0x11, 0x00);
        r->sense.has_lba = 1;
        r->sense.lba = bad;
        return r->status;
    }
    if ((uint64_t)unit * count > c->buflen) {
        r->status = MMC_OVERRUN;
        return r->status;
    }
    if (unit == SECTOR_BYTES) {
        if (disc_read_sectors(current_disc(), (uint32_t)lba, count, c->buf) != 0)
            return check(r, 3, 0x11, 0x00);
        garble_first_reads((uint32_t)lba, count, c->buf);
    } else if (unit != 0) {
        uint8_t sector[SECTOR_BYTES];
        for (uint32_t i = 0; i < count; i++) {
            if (disc_read_sectors(current_disc(), (uint32_t)lba + i, 1, sector) != 0)
                return check(r, 3, 0x11, 0x00);
            memcpy(c->buf + i * unit, sector + skip, unit);
        }
    }
    r->transferred = unit * count;
    r->status = MMC_GOOD;
    return r->status;
}

/* ---- MODE SENSE (10): the capabilities page 0x2A alone ---- */

static enum mmc_status mode_sense(const struct mmc_command *c, struct mmc_result *r)
{
    int page = c->cdb[2] & 0x3f, control = c->cdb[2] >> 6;
    if (control == 3)
        return check(r, 5, 0x39, 0x00); /* saved values: none */
    if (page != 0x2a && page != 0x3f) /* 0x3F, all pages: this drive has only 0x2A */
        return invalid_field(r);
    uint8_t data[8 + 20] = {0};
    uint8_t *p = data + 8;
    p[0] = 0x2a;
    p[1] = 18;
    if (control != 1) { /* the changeable values are all zero */
        p[4] = 0x01; /* audio play */
        p[5] = 0x03; /* CD-DA commands, CD-DA stream accurate */
        p[6] = 0x29; /* tray, eject, lock */
        p[7] = 0x03; /* separate volume and mute */
        put_be16(p + 8, 7056); /* 40x in kB/s */
        put_be16(p + 10, 256);
        put_be16(p + 12, 128);
        put_be16(p + 14, 7056);
    }
    put_be16(data, sizeof data - 2);
    return give(c, r, data, sizeof data, get_be16(c->cdb + 7));
}

/* ---- GET CONFIGURATION ---- */

static enum mmc_status get_configuration(const struct mmc_command *c, struct mmc_result *r)
{
    int rt = c->cdb[1] & 3;
    uint32_t start = get_be16(c->cdb + 2);
    if (rt == 3)
        return invalid_field(r);
    /* Profile List (CD-ROM), Core (SCSI), Removable Medium (tray), CD Read. */
    // clang-format off
    static const uint8_t features[][12] = {
        {0x00, 0x00, 0x03, 4, 0x00, 0x08, 0x01, 0x00},
        {0x00, 0x01, 0x03, 8, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0},
        {0x00, 0x03, 0x03, 4, 0x29, 0, 0, 0},
        {0x00, 0x1e, 0x09, 4, 0x00, 0, 0, 0},
    };
    // clang-format on
    uint8_t data[8 + sizeof features] = {0};
    uint32_t n = 8;
    for (size_t i = 0; i < sizeof features / sizeof features[0]; i++) {
        uint32_t code = get_be16(features[i]);
        if (code < start || (rt == 2 && code != start))
            continue;
        uint32_t length = 4u + features[i][3];
        memcpy(data + n, features[i], length);
        if (c->no_medium && code == 0x0000)
            data[n + 6] = 0; /* the profile is not current without a disc */
        n += length;
    }
    put_be32(data, n - 4);
    put_be16(data + 6, c->no_medium ? 0 : 0x0008);
    return give(c, r, data, n, get_be16(c->cdb + 7));
}

/* ---- the commands: what the log calls each, and who serves it ---- */

static void describe_read_cd(const uint8_t *cdb, char *detail, size_t size)
{
    snprintf(detail, size, " lba=%u blocks=%u type=%u flags=0x%02x", get_be32(cdb + 2),
             get_be24(cdb + 6), (cdb[1] >> 2) & 7u, cdb[9]);
}

static void describe_read_toc(const uint8_t *cdb, char *detail, size_t size)
{
    snprintf(detail, size, " format=%u msf=%u track=%u length=%u", cdb[2] & 0x0fu,
             (cdb[1] >> 1) & 1u, cdb[6], get_be16(cdb + 7));
}

static void describe_mode_sense(const uint8_t *cdb, char *detail, size_t size)
{
    snprintf(detail, size, " page=0x%02x", cdb[2] & 0x3fu);
}

typedef enum mmc_status (*mmc_handler)(const struct mmc_command *c, struct mmc_result *r);

static const struct opcode {
    uint8_t code;
    const char *name;
    mmc_handler serve; /* NULL: named in the log, refused as a command the drive lacks */
    int needs_medium; /* NOT READY, MEDIUM NOT PRESENT while the tray is open */
    void (*describe)(const uint8_t *cdb, char *detail, size_t size); /* for the log */
} opcodes[] = {
    {0x00, "TEST_UNIT_READY", test_unit_ready, 1, NULL},
    {0x03, "REQUEST_SENSE", NULL, 0, NULL},
    {0x12, "INQUIRY", inquiry, 0, NULL},
    {0x1a, "MODE_SENSE_6", NULL, 0, NULL},
    {0x1e, "PREVENT_ALLOW_MEDIUM_REMOVAL", NULL, 0, NULL},
    {0x25, "READ_CAPACITY", read_capacity, 1, NULL},
    {0x28, "READ_10", NULL, 0, NULL},
    {0x42, "READ_SUB_CHANNEL", NULL, 0, NULL},
    {0x43, "READ_TOC", read_toc, 1, describe_read_toc},
    {0x46, "GET_CONFIGURATION", get_configuration, 0, NULL},
    {0x4a, "GET_EVENT_STATUS_NOTIFICATION", NULL, 0, NULL},
    {0x51, "READ_DISC_INFORMATION", NULL, 0, NULL},
    {0x5a, "MODE_SENSE_10", mode_sense, 0, describe_mode_sense},
    {0xad, "READ_DISC_STRUCTURE", NULL, 0, NULL},
    {0xbb, "SET_CD_SPEED", NULL, 0, NULL},
    {0xbe, "READ_CD", read_cd, 1, describe_read_cd},
};

static const struct opcode *find_opcode(uint8_t code)
{
    for (size_t i = 0; i < sizeof opcodes / sizeof opcodes[0]; i++)
        if (opcodes[i].code == code)
            return &opcodes[i];
    return NULL;
}

void mmc_execute(const uint8_t *cdb, uint8_t *buf, uint32_t buflen, struct mmc_result *r)
{
    memset(r, 0, sizeof *r);
    const struct mmc_command c = {cdb, buf, buflen, tray_open()};
    const struct opcode *op = find_opcode(cdb[0]);
    if (cdb[0] != 0x12 && cdb[0] != 0x03 && take_unit_attention())
        check(r, 6, 0x28, 0x00); /* NOT READY TO READY CHANGE, MEDIUM MAY HAVE CHANGED */
    else if (!op || !op->serve)
        check(r, 5, 0x20, 0x00); /* INVALID COMMAND OPERATION CODE */
    else if (op->needs_medium && c.no_medium)
        check(r, 2, 0x3a, 0x00);
    else
        op->serve(&c, r);
}

void mmc_fill_sense(uint8_t *out, uint32_t room, const struct sense *s)
{
    uint8_t sense[18] = {0x70, 0, s->key, 0, 0, 0, 0, 10};
    if (s->has_lba) { /* the failing sector as the information */
        sense[0] |= 0x80;
        put_be32(sense + 3, s->lba);
    }
    sense[12] = s->asc;
    sense[13] = s->ascq;
    memcpy(out, sense, room < sizeof sense ? room : sizeof sense);
}

void mmc_log(const char *via, const uint8_t *cdb, const struct mmc_result *r)
{
    const struct opcode *op = find_opcode(cdb[0]);
    char detail[64] = "";
    if (op && op->describe)
        op->describe(cdb, detail, sizeof detail);
    char result[32];
    if (r->status == MMC_GOOD)
        snprintf(result, sizeof result, "ok");
    else if (r->status == MMC_OVERRUN)
        snprintf(result, sizeof result, "overrun");
    else
        snprintf(result, sizeof result, "sense=%x/%02x/%02x", r->sense.key, r->sense.asc,
                 r->sense.ascq);
    log_request("%s=%s op=0x%02x%s -> %s", via, op ? op->name : "unsupported", cdb[0], detail,
                result);
}
