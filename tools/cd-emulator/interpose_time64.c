/* 32-bit programs built with 64-bit time (Debian's Wine among them) import these names in
 * place of ioctl and the stat family; their struct stat is the one these flags give. */
#define _GNU_SOURCE
#if !defined(_TIME_BITS) || _TIME_BITS != 64 || !defined(_FILE_OFFSET_BITS) ||                     \
    _FILE_OFFSET_BITS != 64
#error "build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64"
#endif
#include <fcntl.h>
#include <stdint.h>

#include "interpose.h"

typedef int (*ioctl_fn)(int, unsigned long, void *);
typedef int (*stat_fn)(const char *, struct stat *);
typedef int (*fstat_fn)(int, struct stat *);
typedef int (*fstatat_fn)(int, const char *, struct stat *, int);

EXPORT int __ioctl_time64(int fd, unsigned long request, ...)
{
    NEXT(ioctl_fn, __ioctl_time64);
    IOCTL_BODY(next___ioctl_time64);
}

EXPORT int __stat64_time64(const char *path, struct stat *st)
{
    NEXT(stat_fn, __stat64_time64);
    int r = next___stat64_time64(path, st);
    if (r == 0)
        AS_DEVICE(st);
    return r;
}

EXPORT int __lstat64_time64(const char *path, struct stat *st)
{
    NEXT(stat_fn, __lstat64_time64);
    int r = next___lstat64_time64(path, st);
    if (r == 0)
        AS_DEVICE(st);
    return r;
}

EXPORT int __fstat64_time64(int fd, struct stat *st)
{
    NEXT(fstat_fn, __fstat64_time64);
    int r = next___fstat64_time64(fd, st);
    if (r == 0)
        AS_DEVICE(st);
    return r;
}

EXPORT int __fstatat64_time64(int dirfd, const char *path, struct stat *st, int flags)
{
    NEXT(fstatat_fn, __fstatat64_time64);
    int r = next___fstatat64_time64(dirfd, path, st, flags);
    if (r == 0)
        AS_DEVICE(st);
    return r;
}
