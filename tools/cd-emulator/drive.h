/* The emulated drive: what the Linux sr driver answers on a CD-ROM device, served from a
 * disc image to any descriptor whose file is the drive's placeholder. The interposed C
 * library entry points (interpose.c) call these: the first four are in config.c, the
 * requests in ioctl.c. */
#ifndef CD_EMULATOR_DRIVE_H
#define CD_EMULATOR_DRIVE_H

#include <stdint.h>

#define INTERNAL __attribute__((visibility("hidden")))

/* Whether the environment configures a drive in this process. */
INTERNAL int drive_active(void);
/* The placeholder's path for the name the drive goes by on the system (CDA_CD_DEVICE_NAME,
 * where a scan for CD drives looks), else `path` as it is. */
INTERNAL const char *drive_path(const char *path);
/* Whether (dev, ino) is the placeholder file that stands for the device. */
INTERNAL int drive_is_placeholder(uint64_t dev, uint64_t ino);
/* Whether the descriptor's file is the placeholder. */
INTERNAL int drive_owns_fd(int fd);
/* The device numbers a stat of the device reports (a SCSI CD-ROM, sr0). */
INTERNAL void drive_device_numbers(unsigned *major, unsigned *minor);
/* One ioctl on a descriptor of the drive: its result, errno set on -1. */
INTERNAL int drive_ioctl(int fd, unsigned long request, void *arg);

#endif
