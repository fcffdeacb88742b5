/*
 * Runs an MMC command for two ioctls and translates its result into each one's own reporting. Both
 * handlers pass the command and buffer to mmc_execute, log the result, then fill the caller's
 * struct. send_packet reports a failed command as -1 with EIO, while sg_io returns 0 once the
 * header is accepted and puts the failure in the header's status fields.
 */
#define _GNU_SOURCE
#include "packet.h"

#include <errno.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <stdint.h>
#include <string.h>

#include "mmc.h"

int send_packet(void *arg)
{
    struct cdrom_generic_command *cgc = arg;
    if (cgc->data_direction > CGC_DATA_NONE) {
        errno = EINVAL;
        return -1;
    }
    struct mmc_result r;
    mmc_execute(cgc->cmd, cgc->buffer, cgc->buflen, &r);
    mmc_log("packet", cgc->cmd, &r);
    if (r.status == MMC_GOOD) {
        cgc->stat = 0;
        return 0;
    }
    /* A check condition still ends in EIO below; stat and the sense data tell the caller why. */
    if (r.status == MMC_CHECK) {
        cgc->stat = 2;
        if (cgc->sense)
            mmc_fill_sense((uint8_t *)cgc->sense, sizeof *cgc->sense, &r.sense);
    }
    errno = EIO;
    return -1;
}

int sg_io(void *arg)
{
    sg_io_hdr_t *h = arg;
    if (h->interface_id != 'S' || h->cmd_len < 6 || h->cmd_len > 16 || h->iovec_count != 0) {
        errno = EINVAL;
        return -1;
    }
    /* A command of 6 to 16 bytes is padded with zeros, so the bytes past cmd_len are defined. */
    uint8_t cdb[16] = {0};
    memcpy(cdb, h->cmdp, h->cmd_len);
    int reads =
        h->dxfer_direction == SG_DXFER_FROM_DEV || h->dxfer_direction == SG_DXFER_TO_FROM_DEV;
    struct mmc_result r;
    mmc_execute(cdb, reads ? h->dxferp : NULL, reads ? h->dxfer_len : 0, &r);
    mmc_log("sg_io", cdb, &r);
    h->status = h->masked_status = h->msg_status = 0;
    h->host_status = h->driver_status = 0;
    h->sb_len_wr = 0;
    h->duration = 1;
    h->info = 0;
    h->resid = (int)(h->dxfer_len - r.transferred);
    if (r.status == MMC_CHECK) {
        h->status = 0x02;
        h->masked_status = 0x01;
        h->driver_status = 0x08; /* sense data */
        h->info = SG_INFO_CHECK;
        if (h->sbp && h->mx_sb_len > 0) {
            /* The sense length is the smaller of the caller's room and 18: room for 8 gives 8,
               room for 64 gives 18. */
            h->sb_len_wr = h->mx_sb_len < 18 ? h->mx_sb_len : 18;
            mmc_fill_sense(h->sbp, h->sb_len_wr, &r.sense);
        }
    } else if (r.status == MMC_OVERRUN) {
        h->host_status = 0x07; /* DID_ERROR */
        h->info = SG_INFO_CHECK;
        h->resid = (int)h->dxfer_len;
    }
    return 0;
}
