/* The CD-ROM ioctls of the Linux cdrom layer over sr, one function a request, and the two
 * that carry MMC commands (packet.c); what the table lacks fails as the kernel's ENOTTY. */
#define _GNU_SOURCE
#include "drive.h"

#include <errno.h>
#include <linux/cdrom.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <stddef.h>
#include <string.h>

#include "config.h"
#include "faults.h"
#include "garble.h"
#include "log.h"
#include "packet.h"

/* Gives a handler its failure in one return: errno holds the reason and the -1 goes back unchanged
   through drive_ioctl to the calling program. */
static int fail_errno(int error)
{
    errno = error;
    return -1;
}

/* The log line of a request whose result is 0 or -1 with errno. */
static int logged(const char *name, int status)
{
    char result[32];
    /* errno means something here only when status is -1; result_text ignores it for 0, so a stale
       value does no harm. log_request puts errno back, so the caller still finds the reason after
       the line is written. */
    log_request("ioctl=%s -> %s", name, result_text(status, errno, result, sizeof result));
    return status;
}

/* What a request that gives an address format and needs the disc is refused for first: 0,
 * or -1 with EINVAL or ENOMEDIUM. */
static int refused(int format)
{
    /* The format is judged before the tray, so a bad format gives EINVAL even while the tray is
       open. */
    if (format != CDROM_MSF && format != CDROM_LBA)
        return fail_errno(EINVAL);
    if (tray_open())
        return fail_errno(ENOMEDIUM);
    return 0;
}

/* Must cope with a format that was refused, since the log line is written for failed requests too. */
static const char *address_format(int format)
{
    return format == CDROM_MSF ? "msf" : format == CDROM_LBA ? "lba" : "bad";
}

static int read_toc_header(void *arg)
{
    const struct disc *d = current_disc();
    (void)take_unit_attention(); /* sr retries a command that met it */
    struct cdrom_tochdr *h = arg;
    int status = tray_open() ? fail_errno(ENOMEDIUM) : 0;
    if (status == 0) {
        h->cdth_trk0 = (uint8_t)d->first_track;
        h->cdth_trk1 = (uint8_t)(d->first_track + d->track_count - 1);
    }
    return logged("CDROMREADTOCHDR", status);
}

static int toc_entry(struct cdrom_tocentry *e)
{
    const struct disc *d = current_disc();
    if (refused(e->cdte_format))
        return -1;
    /* sr asks the drive for the TOC from that track on and takes the first entry. */
    uint32_t start = d->leadout;
    const struct disc_track *t = &d->tracks[d->track_count - 1];
    int last = d->first_track + d->track_count - 1;
    if (e->cdte_track != CDROM_LEADOUT) {
        if (e->cdte_track > last)
            return fail_errno(EIO);
        for (int i = d->track_count - 1; i >= 0 && d->tracks[i].number >= e->cdte_track; i--)
            t = &d->tracks[i];
        start = t->start;
    }
    e->cdte_adr = 1;
    e->cdte_ctrl = t->control;
    e->cdte_datamode = (t->control & DISC_CONTROL_DATA) ? 1 : 0;
    if (e->cdte_format == CDROM_MSF)
        disc_lba_to_msf(start, &e->cdte_addr.msf.minute, &e->cdte_addr.msf.second,
                        &e->cdte_addr.msf.frame);
    else
        e->cdte_addr.lba = (int)start;
    return 0;
}

static int read_toc_entry(void *arg)
{
    (void)take_unit_attention();
    struct cdrom_tocentry *e = arg;
    int status = toc_entry(e);
    char result[32];
    log_request("ioctl=CDROMREADTOCENTRY track=%u format=%s -> %s", e->cdte_track,
                address_format(e->cdte_format), result_text(status, errno, result, sizeof result));
    return status;
}

static int audio_sectors(struct cdrom_read_audio *ra, uint32_t *logged_lba)
{
    const struct disc *d = current_disc();
    int lba;
    if (ra->addr_format == CDROM_MSF)
        lba = (ra->addr.msf.minute * 60 + ra->addr.msf.second) * SECTORS_PER_SECOND +
              ra->addr.msf.frame - PREGAP_FRAMES;
    else if (ra->addr_format == CDROM_LBA)
        lba = ra->addr.lba;
    else
        return fail_errno(EINVAL);
    *logged_lba = (uint32_t)lba;
    if (lba < 0 || ra->nframes <= 0 || ra->nframes > CD_FRAMES)
        return fail_errno(EINVAL);
    if (take_unit_attention()) /* the first read after a swap */
        return fail_errno(EIO);
    if (tray_open() || !read_allowed())
        return fail_errno(ENOMEDIUM);
    uint32_t count = (uint32_t)ra->nframes, bad;
    /* sr reads CD-DA only: past the lead-out, across a data track or at a bad sector, the
     * whole request fails and nothing is copied. */
    if ((uint64_t)(uint32_t)lba + count > d->leadout || faulty((uint32_t)lba, count, &bad))
        return fail_errno(EIO);
    for (uint32_t i = 0; i < count; i++) {
        const struct disc_track *t = disc_track_at(d, (uint32_t)lba + i);
        if (!t || (t->control & DISC_CONTROL_DATA))
            return fail_errno(EIO);
    }
    if (disc_read_sectors(d, (uint32_t)lba, count, ra->buf) != 0)
        return fail_errno(EIO);
    garble_first_reads((uint32_t)lba, count, ra->buf);
    return 0;
}

static int read_audio(void *arg)
{
    struct cdrom_read_audio *ra = arg;
    uint32_t lba = 0;
    int status = audio_sectors(ra, &lba);
    char result[32];
    log_request("ioctl=CDROMREADAUDIO lba=%d frames=%d format=%s -> %s", (int)lba, ra->nframes,
                address_format(ra->addr_format), result_text(status, errno, result, sizeof result));
    return status;
}

static int get_idlun(void *arg)
{
    int *idlun = arg; /* host 0, channel 0, id 0, lun 0 */
    /* The request fills two ints, so `arg` must have room for both. */
    idlun[0] = idlun[1] = 0;
    return logged("SCSI_IOCTL_GET_IDLUN", 0);
}

static int get_bus_number(void *arg)
{
    *(int *)arg = 0;
    return logged("SCSI_IOCTL_GET_BUS_NUMBER", 0);
}

static int drive_status(void *arg)
{
    (void)arg;
    /* The answer is the return value itself, a CDS_ constant, so an open tray is a successful
       result here and errno is not touched. */
    int status = tray_open() ? CDS_TRAY_OPEN : CDS_DISC_OK;
    log_request("ioctl=CDROM_DRIVE_STATUS -> %d", status);
    return status;
}

static int disc_status(void *arg)
{
    (void)arg;
    const struct disc *d = current_disc();
    int audio = 0, data = 0;
    for (int i = 0; i < d->track_count; i++)
        (d->tracks[i].control & DISC_CONTROL_DATA) ? ++data : ++audio;
    int status = tray_open()  ? CDS_TRAY_OPEN
                 : data == 0  ? CDS_AUDIO
                 : audio == 0 ? CDS_DATA_1
                              : CDS_MIXED;
    log_request("ioctl=CDROM_DISC_STATUS -> %d", status);
    return status;
}

static int media_changed(void *arg)
{
    (void)arg;
    int status = take_media_change() | tray_open();
    log_request("ioctl=CDROM_MEDIA_CHANGED -> %d", status);
    return status;
}

static int get_capability(void *arg)
{
    (void)arg;
    int status = CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION |
                 CDC_MCN | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_RESET | CDC_DRIVE_STATUS |
                 CDC_GENERIC_PACKET;
    log_request("ioctl=CDROM_GET_CAPABILITY -> 0x%x", status);
    return status;
}

static int multisession(void *arg)
{
    struct cdrom_multisession *ms = arg;
    int status = refused(ms->addr_format);
    if (status == 0) {
        /* One session: the last one starts at the disc's start. */
        ms->xa_flag = 0;
        if (ms->addr_format == CDROM_MSF)
            disc_lba_to_msf(0, &ms->addr.msf.minute, &ms->addr.msf.second, &ms->addr.msf.frame);
        else
            ms->addr.lba = 0;
    }
    return logged("CDROMMULTISESSION", status);
}

static int get_mcn(void *arg)
{
    struct cdrom_mcn *mcn = arg;
    int status = tray_open() ? fail_errno(ENOMEDIUM) : 0;
    if (status == 0) /* none on the disc */
        memset(mcn->medium_catalog_number, 0, sizeof mcn->medium_catalog_number);
    return logged("CDROM_GET_MCN", status);
}

static int subchannel(void *arg)
{
    const struct disc *d = current_disc();
    struct cdrom_subchnl *q = arg;
    int status = refused(q->cdsc_format);
    if (status == 0) {
        /* Nothing plays: no audio status, the head at the first track. */
        uint8_t format = q->cdsc_format;
        memset(q, 0, sizeof *q);
        q->cdsc_format = format;
        q->cdsc_audiostatus = CDROM_AUDIO_NO_STATUS;
        q->cdsc_adr = 1;
        q->cdsc_ctrl = d->tracks[0].control;
        q->cdsc_trk = d->tracks[0].number;
        q->cdsc_ind = 1;
        if (format == CDROM_MSF) {
            disc_lba_to_msf(d->tracks[0].start, &q->cdsc_absaddr.msf.minute,
                            &q->cdsc_absaddr.msf.second, &q->cdsc_absaddr.msf.frame);
            q->cdsc_reladdr.msf.minute = q->cdsc_reladdr.msf.second = q->cdsc_reladdr.msf.frame = 0;
        } else {
            q->cdsc_absaddr.lba = (int)d->tracks[0].start;
        }
    }
    return logged("CDROMSUBCHNL", status);
}

static int volume_read(void *arg)
{
    struct cdrom_volctrl *v = arg;
    v->channel0 = v->channel1 = v->channel2 = v->channel3 = 0xff;
    return logged("CDROMVOLREAD", 0);
}

static int select_speed(void *arg)
{
    /* The argument is the speed itself, not a pointer, and must not be dereferenced. The speed is
       only logged. */
    log_request("ioctl=CDROM_SELECT_SPEED speed=%lu -> ok", (unsigned long)(uintptr_t)arg);
    return 0;
}

/* The cdrom layer refuses DVD requests on a drive that reads no DVDs. */
static int dvd_read_struct(void *arg)
{
    (void)arg;
    log_request("ioctl=DVD_READ_STRUCT -> ENOSYS");
    return fail_errno(ENOSYS);
}

/* `command`: the request costs a command to the drive (the sr driver's own answers, such
 * as the SCSI address or the capabilities, cost none). */
static const struct {
    unsigned long request;
    int (*serve)(void *arg);
    int command;
} requests[] = {
    {CDROMREADTOCHDR, read_toc_header, 1},
    {CDROMREADTOCENTRY, read_toc_entry, 1},
    {CDROMREADAUDIO, read_audio, 1},
    {CDROM_SEND_PACKET, send_packet, 1},
    {SG_IO, sg_io, 1},
    {SCSI_IOCTL_GET_IDLUN, get_idlun, 0},
    {SCSI_IOCTL_GET_BUS_NUMBER, get_bus_number, 0},
    {CDROM_DRIVE_STATUS, drive_status, 1},
    {CDROM_DISC_STATUS, disc_status, 1},
    {CDROM_MEDIA_CHANGED, media_changed, 1},
    {CDROM_GET_CAPABILITY, get_capability, 0},
    {CDROMMULTISESSION, multisession, 1},
    {CDROM_GET_MCN, get_mcn, 1},
    {CDROMSUBCHNL, subchannel, 1},
    {CDROMVOLREAD, volume_read, 1},
    {CDROM_SELECT_SPEED, select_speed, 1},
    {DVD_READ_STRUCT, dvd_read_struct, 0},
};

int drive_ioctl(int fd, unsigned long request, void *arg)
{
    (void)fd;
    for (size_t i = 0; i < sizeof requests / sizeof requests[0]; i++)
        if (requests[i].request == request) {
            if (requests[i].command)
                pause_request();
            observe_swap();
            return requests[i].serve(arg);
        }
    log_request("ioctl=0x%lx -> ENOTTY (not served)", request);
    return fail_errno(ENOTTY);
}
