/*
 * Tells what a path names and opens it for reading only when it is a regular file. The question is
 * put twice: look_at_file asks by name, before anything is opened, and open_image_file asks again
 * of the open descriptor, since the name may lead elsewhere by then. The size handed out comes
 * from that second answer. The small functions at the top give the Windows and POSIX calls one
 * shape, so that both checks read the same on either system.
 */
#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

#include "ascii_case.h"
#include "failure.h"
#include "quoted_text.h"

namespace cda_platform {

namespace {

#ifdef _WIN32
using stat_t = struct _stat64;
int stat_path(const char *path, stat_t *st)
{
    return _stat64(path, st);
}
int stat_descriptor(int fd, stat_t *st)
{
    return _fstat64(fd, st);
}
int open_descriptor(const char *path)
{
    // Without _O_BINARY the C library would turn CR LF into LF and stop at a Ctrl-Z, and offsets
    // would no longer match the file's bytes.
    return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
void close_descriptor(int fd)
{
    _close(fd);
}
std::FILE *stream_of(int fd)
{
    return _fdopen(fd, "rb");
}
#else
using stat_t = struct stat;
int stat_path(const char *path, stat_t *st)
{
    return stat(path, st);
}
int stat_descriptor(int fd, stat_t *st)
{
    return fstat(fd, st);
}
// Should the name have become a FIFO since it was looked at, the open still does not wait.
int open_descriptor(const char *path)
{
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
void close_descriptor(int fd)
{
    close(fd);
}
// A regular file reads the same with or without O_NONBLOCK; taken off all the same.
std::FILE *stream_of(int fd)
{
    // The flags are read first so that only O_NONBLOCK is cleared and the others stay.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fdopen(fd, "rb");
}
#endif

// `named` is false where the caller's message already has the path: "cannot read it: Permission
// denied" instead of "cannot read 'x': Permission denied".
std::string system_reason(const std::string &path, int error, bool named = true)
{
    if (error == ENOENT)
        return named ? "no such file " + quoted_text(path) : "no such file";
    return "cannot read " + (named ? quoted_text(path) : "it") + ": " + std::strerror(error);
}

file_type type_of(const stat_t &st)
{
    auto mode = st.st_mode & S_IFMT;
    return mode == S_IFREG   ? file_type::regular
           : mode == S_IFDIR ? file_type::folder
           : mode == S_IFCHR ? file_type::device
#ifndef _WIN32
           : mode == S_IFBLK ? file_type::device
#endif
                             : file_type::other;
}

// Empty for a regular file.
std::string type_reason(const std::string &path, const stat_t &st, bool named = true)
{
    const char *kind;
    switch (type_of(st)) {
    case file_type::regular:
        return "";
    case file_type::folder:
        kind = "a folder";
        break;
    case file_type::device:
        kind = "a device";
        break;
    default:
#ifndef _WIN32
        if ((st.st_mode & S_IFMT) == S_IFIFO)
            kind = "a FIFO";
        else if ((st.st_mode & S_IFMT) == S_IFSOCK)
            kind = "a socket";
        else
#endif
            kind = "not a file";
    }
    return (named ? quoted_text(path) + " is " : std::string()) + kind + ", not a regular file";
}

std::string identity_of(const std::string &path, const stat_t &st)
{
#ifdef _WIN32
    // No inodes: the full name, in one case, as the system compares names.
    char full[_MAX_PATH];
    // _fullpath gives null when the full name does not fit; the path as given then stands in for
    // it.
    std::string name = _fullpath(full, path.c_str(), sizeof full) ? full : path;
    for (char &c : name)
        c = c == '/' ? '\\' : ascii_lower(c);
    (void)st;
    return name;
#else
    (void)path;
    // Links to one file share this: device 5 and inode 77 give "5:77" by whatever name the file
    // was reached.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
}

}  // namespace

file_type look_at_file(const std::string &path, std::string *error, bool named)
{
    stat_t st;
    // c_str() ends at the first NUL for the system, so "a.bin", a NUL and "x" would quietly look
    // at "a.bin".
    if (path.find('\0') != std::string::npos) {
        fail(error, (named ? quoted_text(path) + " " : std::string()) + "holds a NUL byte");
        return file_type::other;
    }
    if (stat_path(path.c_str(), &st) != 0) {
        // Kept at once: building the message may change errno before the return below needs it.
        int code = errno;
        fail(error, system_reason(path, code, named));
        return code == ENOENT ? file_type::absent : file_type::other;
    }
    if (type_of(st) != file_type::regular)
        fail(error, type_reason(path, st, named));
    return type_of(st);
}

bool open_image_file(const std::string &path, image_file *file, std::string *error, bool named)
{
    // A look first: a FIFO or a device is not even opened.
    if (look_at_file(path, error, named) != file_type::regular)
        return false;
    int fd = open_descriptor(path.c_str());
    if (fd < 0)
        return fail(error, system_reason(path, errno, named));
    stat_t st;
    std::FILE *stream = nullptr;
    std::string not_regular;
    if (stat_descriptor(fd, &st) != 0)
        fail(error, system_reason(path, errno, named));
    else if (!(not_regular = type_reason(path, st, named)).empty())
        fail(error, not_regular);
    else if (!(stream = stream_of(fd)))
        fail(error, system_reason(path, errno, named));
    // Until a stream is made the descriptor belongs to this function; afterwards closing the
    // stream closes it, and a second close here would be wrong.
    if (!stream) {
        close_descriptor(fd);
        return false;
    }
    file->stream.reset(stream);
    file->size = static_cast<uint64_t>(st.st_size);
    file->identity = identity_of(path, st);
    return true;
}

bool seek_file(std::FILE *stream, uint64_t offset)
{
#ifdef _WIN32
    // Plain fseek takes a long, 32 bits on Windows, and could not pass 2 GiB.
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace cda_platform
