/*
 * Writes an output through a buffer, either into a temporary file that later replaces the target
 * or straight into standard output, a device or a FIFO. The order of calls is open(), any number
 * of write() and rewrite(), close(), then publish(). Every error goes through fail(), which words
 * the message and calls discard() to close the descriptor and remove the temporary file. The
 * destructor discards as well, so an output that was not published leaves nothing behind.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "stop.h"
#include "system.h"

namespace cda_play {

namespace {

// Packets are 9,408 bytes: a few of them go out in one system call.
constexpr size_t BUFFER_BYTES = 64 * 1024;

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
    // Standard output is borrowed, not owned, and stays open for the rest of the process.
    if (fd_ >= 0 && own_fd_)
        close_descriptor(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        remove_file(temp_);
        temp_.clear();
    }
}

bool output_file::fail(int code, std::string *error)
{
    failed_ = true;
    *error = (name_ == "-" ? std::string("cannot write to standard output")
                           : "cannot write '" + name_ + "'") +
             ": " + system_error_text(code);
    discard();
    return false;
}

bool output_file::open(const std::string &target, std::string *error)
{
    discard();
    name_ = target;
    failed_ = false;
    buffered_ = 0;
    start_ = -1;
    temp_.clear();
    final_.clear();
    int fd = -1, code = 0;
    if (target == "-") {
        in_place_ = true;
        own_fd_ = false;
        code = standard_output_descriptor(&fd);
    } else {
        file_identity id = identify_file(target);
        // Renaming over a device or FIFO would replace the node itself, so anything that exists
        // and is not a regular file is written in place.
        in_place_ = id.exists && !id.regular;
        own_fd_ = true;
        if (in_place_) {
            // A FIFO's open waits for its reader: a stop signal must end the wait.
            while ((code = open_in_place(target, &fd)) == EINTR && stop_signal() == 0) {
            }
        } else {
            // Resolving links first means the rename replaces the file a link leads to and leaves
            // the link alone. The temporary file goes into that file's directory, since a rename
            // cannot cross file systems.
            final_ = follow_links(target);
            std::string dir = directory_part(final_);
            for (int attempt = 0;; ++attempt) {
                std::string temp = temporary_name(dir, process_id(), attempt);
                code = create_new_file(temp, &fd);
                if (code == 0) {
                    temp_ = temp;
                    if (id.exists)
                        copy_permissions(fd, final_);
                    break;
                }
                // Only a name already taken is worth another attempt; other errors would repeat.
                // Attempts 0 to 100 make 101 names at most.
                if (code != EEXIST || attempt >= 100)
                    break;
            }
        }
    }
    if (code != 0)
        return fail(code, error);
    fd_ = fd;
    // A new file starts at 0. An in-place output may give -1, which makes rewrite() refuse it.
    start_ = in_place_ ? rewritable_position(fd) : 0;
    if (!buffer_)
        buffer_.reset(new char[BUFFER_BYTES]);
    return true;
}

// A write that a signal interrupted after some bytes returns those; one that a stop
// signal interrupted must not be started again, or it would wait on a full pipe for good.
bool output_file::write_all(const char *bytes, size_t size, std::string *error)
{
    for (size_t at = 0; at < size;) {
        if (stop_signal())
            return fail(EINTR, error);
        size_t done = 0;
        int code = write_some(fd_, bytes + at, size - at, &done);
        // Advanced before the code is looked at, so a retry after EINTR goes on behind the bytes
        // already written.
        at += done;
        if (code != 0 && code != EINTR)
            return fail(code, error);
    }
    return true;
}

bool output_file::flush(std::string *error)
{
    if (!write_all(buffer_.get(), buffered_, error))
        return false;
    buffered_ = 0;
    return true;
}

bool output_file::write(const void *bytes, size_t size, std::string *error)
{
    if (fd_ < 0)
        return fail(failed_ ? EIO : EBADF, error);
    // Six packets of 9,408 bytes make 56,448 and fit; the seventh would reach 65,856, over 65,536,
    // so the six go out first.
    if (buffered_ + size > BUFFER_BYTES && !flush(error))
        return false;
    // Nothing is buffered at this point: with bytes waiting, a block this large would have forced
    // the flush above. Writing it directly therefore keeps the order.
    if (size >= BUFFER_BYTES)
        return write_all(static_cast<const char *>(bytes), size, error);
    std::memcpy(buffer_.get() + buffered_, bytes, size);
    buffered_ += size;
    return true;
}

bool output_file::rewrite(uint64_t offset, const void *bytes, size_t size, std::string *error)
{
    if (fd_ < 0 || start_ < 0)
        return fail(EBADF, error);
    // The bytes to be replaced may still be in the buffer; flushed later, they would overwrite the
    // new ones.
    if (!flush(error))
        return false;
    int code = write_at(fd_, static_cast<uint64_t>(start_) + offset, bytes, size);
    return code == 0 || fail(code, error);
}

bool output_file::close(std::string *error)
{
    if (fd_ < 0)
        return fail(EBADF, error);
    if (!flush(error))
        return false;
    int code = own_fd_ ? close_descriptor(fd_) : 0;
    // Cleared before fail(), whose discard() would otherwise close the same descriptor twice.
    fd_ = -1;
    return code == 0 || fail(code, error);
}

bool output_file::publish(std::string *error)
{
    // An in-place output has no temporary file and so nothing to rename.
    if (temp_.empty())
        return true;
    int code = replace_file(temp_, final_);
    if (code != 0)
        return fail(code, error);
    temp_.clear();
    return true;
}

}  // namespace cda_play
