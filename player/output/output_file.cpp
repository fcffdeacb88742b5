#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "failure.h"
#include "files.h"
#include "process.h"
#include "quoted_text.h"
#include "stop.h"
#include "terminal_io.h"

namespace cda_play {

using cda_platform::quoted_text;

namespace {

// Packets are 9,408 bytes: many of them go out in one system call, and the buffer is filled
// to the brim, so that every write is of whole pages at a whole page of the file (writes of
// a few whole packets, of no whole number of pages, cost ext4 twice dd's time). Page-aligned,
// and small enough to stay in the processor's cache between the packet's copy and the kernel's.
constexpr size_t BUFFER_BYTES = 256 * 1024;
constexpr size_t PAGE_BYTES = 4096;

std::string temporary_name(const std::string &dir, long pid, int attempt)
{
    // Short, so that it fits in any directory where the target's own name fits.
    std::string name = ".cda-play-" + std::to_string(pid) + "-" + std::to_string(attempt) + ".part";
    char last = dir.empty() ? path_separator() : dir.back();
    if (last == '/' || last == '\\' || last == ':')
        return dir + name;
    return dir + path_separator() + name;
}

}  // namespace

output_file::~output_file()
{
    discard();
}

void output_file::discard()
{
    // What was delivered to a pipe, a device or a file written in place stays delivered: a
    // failure after it must not drop the buffered rest (a stop signal still ends it at once).
    std::string ignored;
    if (fd_ >= 0 && in_place_ && !failed_ && buffered_ > 0)
        flush(&ignored);  // should it fail, it has discarded the output itself
    if (fd_ >= 0 && own_fd_)
        close_descriptor(fd_);
    fd_ = -1;
    buffered_ = 0;
    if (!temp_.empty()) {
        remove_file(temp_);
        temp_.clear();
    }
}

std::string output_name(const std::string &path)
{
    return path == "-" ? "standard output" : quoted_text(path);
}

bool output_file::refuse(const std::string &reason, std::string *error)
{
    failed_ = true;
    discard();
    return cda_platform::fail(error, "cannot write " + std::string(name_ == "-" ? "to " : "") +
                                         output_name(name_) + ": " + reason);
}

bool output_file::fail_system(int code, std::string *error)
{
    return refuse(system_error_text(code), error);
}

bool output_file::open(const std::string &target, std::string *error)
{
    discard();
    name_ = target;
    failed_ = false;
    start_ = -1;
    final_.clear();
    int fd = -1, code = 0, descriptor = -1;
    bool named_descriptor = target != "-" && names_descriptor(target, &descriptor);
    file_identity id = identify_file(target);
    if (target == "-" || descriptor >= 0) {
        // Written through the descriptor itself: its file position and append mode are the
        // shell's, and whatever it was given before and after stays.
        in_place_ = true;
        own_fd_ = false;
        code = output_descriptor(target == "-" ? 1 : descriptor, &fd);
        if (code == 0 && is_terminal_descriptor(fd))
            return refuse("it is a terminal (redirect it to a file or a pipe)", error);
    } else if (named_descriptor && id.regular) {
        return refuse("it names a file descriptor of another process", error);
    } else if (id.exists && !id.regular) {
        in_place_ = own_fd_ = true;
        // A FIFO's open waits for its reader: a stop signal must end the wait.
        while ((code = open_in_place(target, &fd)) == EINTR && stop_signal() == 0) {
        }
        // By any name (/dev/tty, /dev/pts/N), audio bytes would reach the screen as text.
        if (code == 0 && is_terminal_descriptor(fd)) {
            close_descriptor(fd);
            return refuse("it is a terminal (redirect it to a file or a pipe)", error);
        }
    } else if (!open_regular(target, id, &fd, error)) {
        return false;
    }
    if (code != 0)
        return fail_system(code, error);
    fd_ = fd;
    start_ = in_place_ ? rewritable_position(fd) : 0;
    if (!buffer_) {
        storage_.reset(new char[BUFFER_BYTES + PAGE_BYTES]);
        void *page = storage_.get();
        size_t room = BUFFER_BYTES + PAGE_BYTES;
        buffer_ = static_cast<char *>(std::align(PAGE_BYTES, BUFFER_BYTES, page, room));
    }
    return true;
}

bool output_file::open_regular(const std::string &target, const file_identity &id, int *fd,
                               std::string *error)
{
    int code = 0;
    own_fd_ = true;
    final_ = follow_links(target);
    if (id.exists && (code = check_writable(final_)) != 0)
        return fail_system(code, error);
    // A file with other names is written where it is, so that they all see the new
    // audio, as the shell's '>' writes it; so is one whose folder takes no new file, or
    // whose owner or group the new file could not be given.
    in_place_ = id.exists && id.links > 1;
    if (!in_place_) {
        code = create_temporary(id.exists, fd);
        if (code == EACCES || code == EPERM) {
            if (!id.exists)
                return refuse("cannot make a file in the folder " +
                                  quoted_text(directory_part(final_)) + ": " +
                                  system_error_text(code),
                              error);
            in_place_ = true;
        }
    }
    if (in_place_)
        code = open_truncated(final_, fd);
    return code == 0 || fail_system(code, error);
}

int output_file::create_temporary(bool replacing, int *fd)
{
    std::string dir = directory_part(final_);
    for (int attempt = 0;; ++attempt) {
        std::string temp = temporary_name(dir, process_id(), attempt);
        int code = create_new_file(temp, fd);
        if (code == 0) {
            if (replacing && keep_owner_and_mode(*fd, final_) != 0) {
                close_descriptor(*fd);
                remove_file(temp);
                return EPERM;
            }
            temp_ = temp;
            return 0;
        }
        if (code != EEXIST || attempt >= 100)
            return code;
    }
}

// A write that a signal interrupted after some bytes returns those; one that a stop
// signal interrupted must not be started again, or it would wait on a full pipe for good.
bool output_file::write_all(const char *bytes, size_t size, std::string *error)
{
    for (size_t at = 0; at < size;) {
        if (stop_signal())
            return fail_system(EINTR, error);
        size_t done = 0;
        int code = write_some(fd_, bytes + at, size - at, &done);
        at += done;
        if (code != 0 && code != EINTR)
            return fail_system(code, error);
    }
    return true;
}

bool output_file::flush(std::string *error)
{
    if (!write_all(buffer_, buffered_, error))
        return false;
    buffered_ = 0;
    return true;
}

bool output_file::write(const void *bytes, size_t size, std::string *error)
{
    if (fd_ < 0)
        return fail_system(failed_ ? EIO : EBADF, error);
    const char *at = static_cast<const char *>(bytes);
    // A reader waits on a pipe, a FIFO or a device (a player's first sound): each write goes
    // out as it comes. Files keep whole buffers, for whole pages at whole pages of the file.
    if (!rewritable())
        return write_all(at, size, error);
    while (size > 0) {
        // Whole buffers' worth straight from the caller's bytes, where nothing waits before them.
        if (buffered_ == 0 && size >= BUFFER_BYTES) {
            size_t whole = size - size % BUFFER_BYTES;
            if (!write_all(at, whole, error))
                return false;
            at += whole;
            size -= whole;
            continue;
        }
        size_t n = BUFFER_BYTES - buffered_ < size ? BUFFER_BYTES - buffered_ : size;
        std::memcpy(buffer_ + buffered_, at, n);
        buffered_ += n;
        at += n;
        size -= n;
        if (buffered_ == BUFFER_BYTES && !flush(error))
            return false;
    }
    return true;
}

bool output_file::rewrite(uint64_t offset, const void *bytes, size_t size, std::string *error)
{
    if (fd_ < 0 || start_ < 0)
        return fail_system(EBADF, error);
    if (!flush(error))
        return false;
    int code = write_at(fd_, static_cast<uint64_t>(start_) + offset, bytes, size);
    return code == 0 || fail_system(code, error);
}

bool output_file::close(std::string *error)
{
    if (fd_ < 0)
        return fail_system(EBADF, error);
    if (!flush(error))
        return false;
    int code = own_fd_ ? close_descriptor(fd_) : 0;
    fd_ = -1;
    return code == 0 || fail_system(code, error);
}

bool write_text(std::FILE *out, const std::string &text, std::string *error)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0)
        return true;
    return cda_platform::fail(error, "cannot write to standard output: " +
                                         system_error_text(errno ? errno : EIO));
}

bool output_file::publish(std::string *error)
{
    if (temp_.empty())
        return true;
    int code = replace_file(temp_, final_);
    if (code != 0)
        return fail_system(code, error);
    temp_.clear();
    return true;
}

}  // namespace cda_play
