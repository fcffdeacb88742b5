/* The two ioctls that carry an MMC command to the drive (mmc.h): CDROM_SEND_PACKET of the
 * cdrom layer and SG_IO of the SCSI generic layer, each with the sr driver's way of
 * reporting a command's status and sense data. */
#ifndef CD_EMULATOR_PACKET_H
#define CD_EMULATOR_PACKET_H

/* The handlers of CDROM_SEND_PACKET (a struct cdrom_generic_command) and SG_IO (an
 * sg_io_hdr_t): the ioctl's result, errno set on -1. */
int send_packet(void *arg);
int sg_io(void *arg);

#endif
