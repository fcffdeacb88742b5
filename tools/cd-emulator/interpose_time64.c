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

IOCTL(__ioctl_time64)
STAT_PATH(__stat64_time64, stat_fn, struct stat)
STAT_PATH(__lstat64_time64, stat_fn, struct stat)
STAT_FD(__fstat64_time64, fstat_fn, struct stat)
STAT_AT(__fstatat64_time64, fstatat_fn, struct stat)
