#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cda_play {

char path_separator()
{
    return '/';
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

namespace {

file_identity identity_of(const struct stat &st)
{
    file_identity id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.links = static_cast<uint64_t>(st.st_nlink);
    return id;
}

bool all_digits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "/proc/PID/fd" or "/proc/PID/task/TID/fd": the PID, else -1.
long descriptor_folder_process(const std::string &dir)
{
    const std::string proc = "/proc/";
    if (dir.compare(0, proc.size(), proc) != 0 || dir.size() < proc.size() + 4 ||
        dir.compare(dir.size() - 3, 3, "/fd") != 0)
        return -1;
    std::string middle = dir.substr(proc.size(), dir.size() - proc.size() - 3);
    size_t task = middle.find("/task/");
    std::string pid = task == std::string::npos ? middle : middle.substr(0, task);
    if (!all_digits(pid) || (task != std::string::npos && !all_digits(middle.substr(task + 6))))
        return -1;
    return std::strtol(pid.c_str(), nullptr, 10);
}

// Where `at` is a symbolic link, the path it leads to.
bool link_target(const std::string &at, std::string *next)
{
    struct stat st;
    char target[PATH_MAX];
    ssize_t n;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
        (n = readlink(at.c_str(), target, sizeof target - 1)) <= 0)
        return false;
    std::string to(target, static_cast<size_t>(n));
    *next = to[0] == '/' || at.find('/') == std::string::npos ? to : directory_part(at) + "/" + to;
    return true;
}

std::string last_part(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    if (path == "-" ? fstat(STDOUT_FILENO, &st) != 0 : stat(path.c_str(), &st) != 0)
        return {};
    return identity_of(st);
}

bool names_descriptor(const std::string &path, int *fd)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char dir[PATH_MAX];
        std::string name = last_part(at);
        if (all_digits(name) && name.size() < 10 && realpath(directory_part(at).c_str(), dir)) {
            long pid = descriptor_folder_process(dir);
            if (pid >= 0) {
                *fd = pid == static_cast<long>(getpid()) ? std::atoi(name.c_str()) : -1;
                return true;
            }
        }
        if (!link_target(at, &at))
            return false;
    }
    return false;
}

bool same_file(const std::string &a, const std::string &b)
{
    file_identity x = identify_file(a), y = identify_file(b);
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
    for (int hops = 0; hops < 40 && link_target(at, &at); ++hops) {
    }
    return at;
}

std::string directory_part(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int output_descriptor(int number, int *fd)
{
    int flags = fcntl(number, F_GETFL);
    if (flags < 0)
        return errno;
    if ((flags & O_ACCMODE) == O_RDONLY)
        return EBADF;  // as a write to it would fail
    *fd = number;
    return 0;
}

int open_in_place(const std::string &path, int *fd)
{
    *fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return *fd < 0 ? errno : 0;
}

int open_truncated(const std::string &path, int *fd)
{
    *fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    return *fd < 0 ? errno : 0;
}

int create_new_file(const std::string &path, int *fd)
{
    *fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return *fd < 0 ? errno : 0;
}

int check_writable(const std::string &path)
{
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int keep_owner_and_mode(int fd, const std::string &model)
{
    struct stat want, now;
    if (stat(model.c_str(), &want) != 0 || fstat(fd, &now) != 0)
        return errno;
    // Only what differs: a user may give a file a group of their own, but no other owner.
    if ((now.st_uid != want.st_uid || now.st_gid != want.st_gid) &&
        fchown(fd, now.st_uid != want.st_uid ? want.st_uid : static_cast<uid_t>(-1),
               now.st_gid != want.st_gid ? want.st_gid : static_cast<gid_t>(-1)) != 0)
        return errno;
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    return fchmod(fd, want.st_mode & 07777) == 0 ? 0 : errno;
}

int write_some(int fd, const void *bytes, size_t size, size_t *done)
{
    *done = 0;
    ssize_t n = write(fd, bytes, size);
    if (n < 0)
        return errno;
    if (n == 0 && size > 0)
        return EIO;
    *done = static_cast<size_t>(n);
    return 0;
}

int write_at(int fd, uint64_t offset, const void *bytes, size_t size)
{
    const auto *p = static_cast<const char *>(bytes);
    for (size_t done = 0; done < size;) {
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
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || (flags & O_APPEND))
        return -1;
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

int make_directories(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    std::string parent = directory_part(path);
    if (parent != path && last_part(path) != "." && last_part(path) != "..") {
        int code = make_directories(parent);
        if (code != 0)
            return code;
    }
    if (mkdir(path.c_str(), 0777) == 0)
        return 0;
    int code = errno;
    // Made meanwhile by another process, or "dir/." of a folder just made.
    return stat(path.c_str(), &st) == 0 ? (S_ISDIR(st.st_mode) ? 0 : ENOTDIR) : code;
}

std::string system_error_text(int code)
{
    return std::strerror(code);
}

}  // namespace cda_play
