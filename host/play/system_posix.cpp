/*
 * Implements the system layer for POSIX, with some details specific to Linux. Most calls that can
 * fail return 0 or an errno value, which the caller turns into text with system_error_text(). The
 * descriptor functions serve output_file: they open, write, patch and close, and leave most
 * decisions about retrying to it. The path functions work out which file a name really leads to,
 * also when that file does not exist yet.
 */
#include "system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace cda_play {

void *load_library(const std::string &path, std::string *error)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than at its first
    // call. RTLD_LOCAL keeps the module's symbols from satisfying those of libraries loaded later.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        *error = dlerror();
    return library;
}

bool serve_device_calls(void *, std::string *)
{
    // The module's CreateFileA, DeviceIoControl and CloseHandle bound to the device layer's
    // when it was loaded.
    return true;
}

void *library_symbol(void *library, const char *name)
{
    return dlsym(library, name);
}

std::string program_directory()
{
    char path[4096];
    // readlink() does not terminate the text, so the string below is built from the length n.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

char path_separator()
{
    return '/';
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool is_terminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

long process_id()
{
    return static_cast<long>(getpid());
}

namespace {

file_identity identity_of(const struct stat &st)
{
    file_identity id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return id;
}

std::string last_part(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file itself need not exist, which realpath() would not accept, so only its directory is
// resolved and the last part is put back. With an existing "out", "out/../a.wav" and "a.wav" give
// the same name.
std::string canonical_name(const std::string &path)
{
    std::string target = follow_links(path);
    char dir[PATH_MAX];
    if (!realpath(directory_part(target).c_str(), dir))
        return target;
    return std::string(dir) + "/" + last_part(target);
}

}  // namespace

file_identity identify_file(const std::string &path)
{
    struct stat st;
    // "-" means standard output, so a target can be recognised as the very file the output was
    // redirected to.
    if (path == "-" ? fstat(STDOUT_FILENO, &st) != 0 : stat(path.c_str(), &st) != 0)
        return {};
    return identity_of(st);
}

bool same_file(const std::string &a, const std::string &b)
{
    file_identity x = identify_file(a), y = identify_file(b);
    // Device and inode also match for hard links. If only one exists they cannot be the same file,
    // and if neither does, the names have to decide.
    if (x.exists && y.exists)
        return x.device == y.device && x.inode == y.inode;
    if (x.exists || y.exists)
        return false;
    return canonical_name(a) == canonical_name(b);
}

std::string follow_links(const std::string &path)
{
    std::string at = path;
    // As many as the kernel follows before it gives ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name that does not exist ends the walk too: for a dangling link the result is the file
        // that would be created.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        char target[PATH_MAX];
        ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return at;
        std::string next(target, static_cast<size_t>(n));
        // A relative target counts from the link's own directory: "music/a.wav" pointing to
        // "../b.wav" becomes "music/../b.wav".
        at = next[0] == '/' || at.find('/') == std::string::npos ? next
                                                                 : directory_part(at) + "/" + next;
    }
    return at;
}

std::string directory_part(const std::string &path)
{
    // "music/a.wav" gives "music", "/a.wav" gives "/", and "a.wav" gives ".", so the result is not
    // empty for any of these.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int standard_output_descriptor(int *fd)
{
    // Fails when the process was started with standard output closed, so the error shows at
    // opening and not at the first write.
    if (fcntl(STDOUT_FILENO, F_GETFL) < 0)
        return errno;
    *fd = STDOUT_FILENO;
    return 0;
}

// Without O_CREAT the target must already exist. EINTR is returned as it is, because
// output_file::open() decides whether to wait on.
int open_in_place(const std::string &path, int *fd)
{
    *fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return *fd < 0 ? errno : 0;
}

// O_EXCL refuses any existing name, even a symbolic link, with EEXIST, on which
// output_file::open() tries the next name. The umask narrows 0666.
int create_new_file(const std::string &path, int *fd)
{
    *fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return *fd < 0 ? errno : 0;
}

void copy_permissions(int fd, const std::string &model)
{
    struct stat st;
    // The mask drops the file type and keeps the permission bits, including set-user-ID,
    // set-group-ID and sticky. If it fails, the file keeps the mode it was created with.
    if (stat(model.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
}

int write_some(int fd, const void *bytes, size_t size, size_t *done)
{
    *done = 0;
    ssize_t n = write(fd, bytes, size);
    if (n < 0)
        return errno;
    // Without an error here, write_all() would repeat a write that makes no progress forever.
    if (n == 0 && size > 0)
        return EIO;
    *done = static_cast<size_t>(n);
    return 0;
}

int write_at(int fd, uint64_t offset, const void *bytes, size_t size)
{
    const auto *p = static_cast<const char *>(bytes);
    for (size_t done = 0; done < size;) {
        // pwrite() leaves the file position where it was, so later writes go on at the end. Unlike
        // write_some(), this loop handles short and interrupted writes itself.
        ssize_t n = pwrite(fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int64_t rewritable_position(int fd)
{
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    // Pipes and devices cannot be patched at an offset, and on Linux pwrite() appends to an
    // O_APPEND descriptor whatever offset it is given.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || (flags & O_APPEND))
        return -1;
    // Not necessarily 0: a redirected file may already hold output from an earlier command, and
    // offsets count from here.
    off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int close_descriptor(int fd)
{
    // Linux has released the descriptor even when close() reports EINTR.
    if (close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int replace_file(const std::string &from, const std::string &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove_file(const std::string &path)
{
    unlink(path.c_str());
}

int make_directory(const std::string &path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return 0;
    int code = errno;
    struct stat st;
    return code == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EEXIST : code;
}

std::string system_error_text(int code)
{
    return std::strerror(code);
}

void on_stop_signals(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // a blocked write or open returns EINTR instead of going on
    // With SIGPIPE handled, a write to a pipe without a reader fails with EPIPE instead of killing
    // the process, which leaves time to remove temporary files.
    for (int s : {SIGHUP, SIGPIPE, SIGINT, SIGTERM}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction before;
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

std::string signal_name(int signal)
{
    switch (signal) {
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

}  // namespace cda_play
