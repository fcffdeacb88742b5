#include "files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace cda_play {

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

std::string full_name(const std::string &path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n == 0 || n >= sizeof full ? path : std::string(full, n);
}

}  // namespace

char path_separator()
{
    return '\\';
}

bool file_exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

file_identity identify_file(const std::string &path)
{
    HANDLE h;
    bool own = path != "-";
    if (own)
        h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    else
        h = reinterpret_cast<HANDLE>(_get_osfhandle(1));
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return {};
    file_identity id;
    id.exists = true;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
        id.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        id.device = info.dwVolumeSerialNumber;
        id.inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
        id.links = info.nNumberOfLinks;
    } else {
        // A device or a pipe: no file index to compare; its handle value stands for it.
        id.inode = reinterpret_cast<uintptr_t>(h);
    }
    if (own)
        CloseHandle(h);
    return id;
}

bool names_descriptor(const std::string &, int *)
{
    return false;  // no names of descriptors here
}

bool same_file(const std::string &a, const std::string &b)
{
    file_identity x = identify_file(a), y = identify_file(b);
    if (x.exists && y.exists && x.regular && y.regular)
        return x.device == y.device && x.inode == y.inode;
    if (a == "-" || b == "-")
        return a == b;
    return lstrcmpiA(full_name(a).c_str(), full_name(b).c_str()) == 0;
}

std::string follow_links(const std::string &path)
{
    return path;
}

std::string directory_part(const std::string &path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return root || is_separator(path[slash - 1]) ? path.substr(0, slash + 1)
                                                 : path.substr(0, slash);
}

int output_descriptor(int number, int *fd)
{
    if (_setmode(number, _O_BINARY) < 0)
        return errno;
    *fd = number;
    return 0;
}

int open_in_place(const std::string &path, int *fd)
{
    *fd = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    return *fd < 0 ? errno : 0;
}

int open_truncated(const std::string &path, int *fd)
{
    *fd = _open(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
    return *fd < 0 ? errno : 0;
}

int create_new_file(const std::string &path, int *fd)
{
    *fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return *fd < 0 ? errno : 0;
}

int check_writable(const std::string &path)
{
    return _access(path.c_str(), 2) == 0 ? 0 : errno;
}

int keep_owner_and_mode(int, const std::string &)
{
    // A new file takes the folder's inherited permissions, as the one it replaces did.
    return 0;
}

int write_some(int fd, const void *bytes, size_t size, size_t *done)
{
    *done = 0;
    unsigned chunk = static_cast<unsigned>(size < 0x40000000u ? size : 0x40000000u);
    int n = _write(fd, bytes, chunk);
    if (n < 0)
        return errno;
    if (n == 0 && size > 0)
        return ENOSPC;  // the runtime reports a full disk as a short write
    *done = static_cast<size_t>(n);
    return 0;
}

int write_at(int fd, uint64_t offset, const void *bytes, size_t size)
{
    __int64 back = _lseeki64(fd, 0, SEEK_CUR);
    if (back < 0 || _lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0)
        return errno;
    int error = 0;
    const auto *p = static_cast<const char *>(bytes);
    for (size_t at = 0, done = 0; at < size && error == 0; at += done)
        error = write_some(fd, p + at, size - at, &done);
    if (_lseeki64(fd, back, SEEK_SET) < 0 && error == 0)
        error = errno;
    return error;
}

int64_t rewritable_position(int fd)
{
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK)
        return -1;
    return _lseeki64(fd, 0, SEEK_CUR);
}

int close_descriptor(int fd)
{
    return _close(fd) == 0 ? 0 : errno;
}

int replace_file(const std::string &from, const std::string &to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 0;
    return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

void remove_file(const std::string &path)
{
    DeleteFileA(path.c_str());
}

int make_directories(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
    std::string parent = directory_part(path);
    if (parent != path && parent != "." && !(parent.size() <= 3 && parent.find(':') == 1)) {
        int code = make_directories(parent);
        if (code != 0)
            return code;
    }
    if (CreateDirectoryA(path.c_str(), nullptr))
        return 0;
    attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
    return GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
}

std::string system_error_text(int code)
{
    return std::strerror(code);
}

}  // namespace cda_play
