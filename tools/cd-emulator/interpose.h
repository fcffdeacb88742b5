/* What every interposed entry point shares: the next definition of a C library name, and
 * how a stat of the placeholder is made to look like one of the device. */
#ifndef CD_EMULATOR_INTERPOSE_H
#define CD_EMULATOR_INTERPOSE_H

#include <dlfcn.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "drive.h"

#define EXPORT __attribute__((visibility("default")))

/* The C library's own definition of `name`, looked up once. */
#define NEXT(type, name)                                                                           \
    static type next_##name;                                                                       \
    if (!next_##name)                                                                              \
    next_##name = (type)dlsym(RTLD_NEXT, #name)

/* A block device of the drive's numbers, as stat reports /dev/sr0. */
#define AS_DEVICE(st)                                                                              \
    do {                                                                                           \
        if (drive_is_placeholder((uint64_t)(st)->st_dev, (uint64_t)(st)->st_ino)) {                \
            unsigned major_, minor_;                                                               \
            drive_device_numbers(&major_, &minor_);                                                \
            (st)->st_mode = S_IFBLK | ((st)->st_mode & 07777);                                     \
            (st)->st_rdev = makedev(major_, minor_);                                               \
            (st)->st_size = 0;                                                                     \
            (st)->st_blocks = 0;                                                                   \
        }                                                                                          \
    } while (0)

/* The third argument of ioctl, and the call served here or passed on. */
#define IOCTL_BODY(next)                                                                           \
    va_list ap;                                                                                    \
    va_start(ap, request);                                                                         \
    void *arg = va_arg(ap, void *);                                                                \
    va_end(ap);                                                                                    \
    if (drive_owns_fd(fd))                                                                         \
        return drive_ioctl(fd, (unsigned long)request, arg);                                       \
    return next(fd, request, arg)

#endif
