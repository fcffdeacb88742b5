/* What every interposed entry point shares: the next definition of a C library name, and
 * how a stat of the placeholder is made to look like one of the device. */
#ifndef CD_EMULATOR_INTERPOSE_H
#define CD_EMULATOR_INTERPOSE_H

#include <dlfcn.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "drive.h"

/* The counterpart of INTERNAL in drive.h. An entry point must stay among the library's dynamic
   symbols even when a build hides symbols by default, or a program's call would bind to the C
   library's definition and never pass through here. */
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

/* The calls' types, struct stat being what the including file's flags make it. */
typedef int (*ioctl_fn)(int, unsigned long, void *);
/* Fits both stat and lstat, which differ only in how they treat a final symbolic link. The types
   for struct stat64 are declared in interpose.c instead, next to the entry points that need them. */
typedef int (*stat_fn)(const char *, struct stat *);
/* NEXT casts the untyped pointer from dlsym to this type, so the compiler cannot check it against
   the real function: the parameters here must match the C library's prototype exactly. */
typedef int (*fstat_fn)(int, struct stat *);
/* The flags come last, after the buffer, whereas statx takes them before its mask and buffer; that
   is one reason statx has its own type and is written out by hand in interpose.c. */
typedef int (*fstatat_fn)(int, const char *, struct stat *, int);

/* An ioctl under the C library name `name`: served here on the drive, else passed on. */
#define IOCTL(name)                                                                                \
    EXPORT int name(int fd, unsigned long request, ...)                                            \
    {                                                                                              \
        NEXT(ioctl_fn, name);                                                                      \
        va_list ap;                                                                                \
        va_start(ap, request);                                                                     \
        void *arg = va_arg(ap, void *);                                                            \
        va_end(ap);                                                                                \
        if (drive_owns_fd(fd))                                                                     \
            return drive_ioctl(fd, request, arg);                                                  \
        return next_##name(fd, request, arg);                                                      \
    }

/* The stat of a path, a descriptor, or a path from a directory, under the C library name
 * `name`: the C library's answer, the placeholder's made a device's. */
#define STAT_PATH(name, fn_type, st_type)                                                          \
    EXPORT int name(const char *path, st_type *st)                                                 \
    {                                                                                              \
        NEXT(fn_type, name);                                                                       \
        int r = next_##name(drive_path(path), st);                                                 \
        if (r == 0)                                                                                \
            AS_DEVICE(st);                                                                         \
        return r;                                                                                  \
    }

/* There is no path to translate: a descriptor opened under the drive's name already refers to the
   placeholder, and AS_DEVICE recognises it by device and inode. A placeholder of mode 0100644 is
   then reported as 0060644, a block device with the same permissions. After a failure the buffer
   holds no valid result, so it is left alone and the caller gets the C library's errno. */
#define STAT_FD(name, fn_type, st_type)                                                            \
    EXPORT int name(int fd, st_type *st)                                                           \
    {                                                                                              \
        NEXT(fn_type, name);                                                                       \
        int r = next_##name(fd, st);                                                               \
        if (r == 0)                                                                                \
            AS_DEVICE(st);                                                                         \
        return r;                                                                                  \
    }

/* Only the drive's own name is replaced; another path goes on unchanged and is still resolved from
   dirfd. The flags are passed through too, so AT_SYMLINK_NOFOLLOW and AT_EMPTY_PATH keep their
   meaning, and whichever file the call ends up describing is the one compared with the
   placeholder. */
#define STAT_AT(name, fn_type, st_type)                                                            \
    EXPORT int name(int dirfd, const char *path, st_type *st, int flags)                           \
    {                                                                                              \
        NEXT(fn_type, name);                                                                       \
        int r = next_##name(dirfd, drive_path(path), st, flags);                                   \
        if (r == 0)                                                                                \
            AS_DEVICE(st);                                                                         \
        return r;                                                                                  \
    }

/* An open under the C library name `name`: the name the drive goes by opens the placeholder. */
typedef int (*open_fn)(const char *, int, ...);
/* Kept variadic like the C library's prototype, since calling a variadic function through a
   fixed-argument type is undefined in C. */
typedef int (*openat_fn)(int, const char *, int, ...);
/* The form that glibc's fortified headers call for an open without a mode whose flags are not
   known at compile time. It is not variadic, so it needs a type of its own. */
typedef int (*open_2_fn)(const char *, int);
/* O_TMPFILE contains the O_DIRECTORY bit, so all its bits must be compared. A plain test for a
   nonzero result would take an ordinary O_DIRECTORY open for one with a mode, and READ_MODE would
   then fetch an argument the caller never passed. */
#define TAKES_MODE(flags) (((flags)&O_CREAT) || ((flags)&O_TMPFILE) == O_TMPFILE)
/* The mode that follows `flags` where they take one, else 0. */
#define READ_MODE(mode, flags)                                                                     \
    mode_t mode = 0;                                                                               \
    if (TAKES_MODE(flags)) {                                                                       \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, mode_t);                                                                 \
        va_end(ap);                                                                                \
    }
/* The path is translated before the open, so the descriptor returned is really the placeholder's.
   No list of descriptors is needed: IOCTL later asks drive_owns_fd, which judges by the file
   behind the descriptor. A mode of 0 is passed when the flags take none, and the C library ignores
   it then. */
#define OPEN_PATH(name)                                                                            \
    EXPORT int name(const char *path, int flags, ...)                                              \
    {                                                                                              \
        NEXT(open_fn, name);                                                                       \
        READ_MODE(mode, flags);                                                                    \
        return next_##name(drive_path(path), flags, mode);                                         \
    }
/* READ_MODE hands flags to va_start, so flags has to remain the last named parameter. It also
   declares mode in the function's own scope, which is why it stands as a statement of its own
   before the call that uses it. */
#define OPEN_AT(name)                                                                              \
    EXPORT int name(int dirfd, const char *path, int flags, ...)                                   \
    {                                                                                              \
        NEXT(openat_fn, name);                                                                     \
        READ_MODE(mode, flags);                                                                    \
        return next_##name(dirfd, drive_path(path), flags, mode);                                  \
    }
/* Forwards to the same fortified name and not to plain open, which keeps glibc's own check: it
   aborts the program when the flags call for a mode that this form cannot carry. For the same
   reason there is no READ_MODE here. */
#define OPEN_2(name)                                                                               \
    EXPORT int name(const char *path, int flags)                                                   \
    {                                                                                              \
        NEXT(open_2_fn, name);                                                                     \
        return next_##name(drive_path(path), flags);                                               \
    }

#endif
