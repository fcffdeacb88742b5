/* The C library names that reach a CD-ROM device: ioctl, and the stat family, through
 * which a caller sees that its path is a block device. Every name a program may import
 * for them is defined here (check-coverage.sh holds programs to that). The open and stat
 * calls also take the name the drive goes by on the system (CDA_CD_DEVICE_NAME), so that
 * a scan for CD drives finds it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <sys/ioctl.h>

#include "interpose.h"

typedef int (*stat64_fn)(const char *, struct stat64 *);
typedef int (*fstat64_fn)(int, struct stat64 *);
typedef int (*fstatat64_fn)(int, const char *, struct stat64 *, int);
typedef int (*statx_fn)(int, const char *, int, unsigned, struct statx *);

IOCTL(ioctl)
OPEN_PATH(open)
OPEN_PATH(open64)
OPEN_AT(openat)
OPEN_AT(openat64)
OPEN_2(__open_2)
OPEN_2(__open64_2)
STAT_PATH(stat, stat_fn, struct stat)
STAT_PATH(lstat, stat_fn, struct stat)
STAT_FD(fstat, fstat_fn, struct stat)
STAT_AT(fstatat, fstatat_fn, struct stat)
STAT_PATH(stat64, stat64_fn, struct stat64)
STAT_PATH(lstat64, stat64_fn, struct stat64)
STAT_FD(fstat64, fstat64_fn, struct stat64)
STAT_AT(fstatat64, fstatat64_fn, struct stat64)

/* The versioned forms of programs built before glibc 2.33 fill the same structures. */
EXPORT int __xstat(int version, const char *path, struct stat *st)
{
    (void)version;
    return stat(path, st);
}
EXPORT int __lxstat(int version, const char *path, struct stat *st)
{
    (void)version;
    return lstat(path, st);
}
EXPORT int __fxstat(int version, int fd, struct stat *st)
{
    (void)version;
    return fstat(fd, st);
}
EXPORT int __fxstatat(int version, int dirfd, const char *path, struct stat *st, int flags)
{
    (void)version;
    return fstatat(dirfd, path, st, flags);
}
EXPORT int __xstat64(int version, const char *path, struct stat64 *st)
{
    (void)version;
    return stat64(path, st);
}
EXPORT int __lxstat64(int version, const char *path, struct stat64 *st)
{
    (void)version;
    return lstat64(path, st);
}
EXPORT int __fxstat64(int version, int fd, struct stat64 *st)
{
    (void)version;
    return fstat64(fd, st);
}
EXPORT int __fxstatat64(int version, int dirfd, const char *path, struct stat64 *st, int flags)
{
    (void)version;
    return fstatat64(dirfd, path, st, flags);
}

EXPORT int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *st)
{
    NEXT(statx_fn, statx);
    int r = next_statx(dirfd, drive_path(path), flags, mask, st);
    if (r == 0 &&
        drive_is_placeholder(makedev(st->stx_dev_major, st->stx_dev_minor), st->stx_ino)) {
        unsigned major, minor;
        drive_device_numbers(&major, &minor);
        st->stx_mode = (uint16_t)(S_IFBLK | (st->stx_mode & 07777));
        st->stx_rdev_major = major;
        st->stx_rdev_minor = minor;
        st->stx_size = 0;
        st->stx_blocks = 0;
    }
    return r;
}
