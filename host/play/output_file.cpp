#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "system.h"

namespace cda_play {

output_file::~output_file()
{
    discard();
}

void output_file::discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        temp_.clear();
    }
}

bool output_file::open(const std::string &target, std::string *error)
{
    discard();
    target_ = target;
    std::string temp = target + ".part-" + std::to_string(process_id());
    file_ = std::fopen(temp.c_str(), "wb");
    if (!file_) {
        *error = "cannot write '" + target + "': " + std::strerror(errno);
        return false;
    }
    constexpr size_t BUFFER_BYTES = 64 * 1024;
    if (!buffer_)
        buffer_.reset(new char[BUFFER_BYTES]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, BUFFER_BYTES);
    temp_ = temp;
    error_ = 0;
    return true;
}

void output_file::fail()
{
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
}

void output_file::write(const void *bytes, size_t size)
{
    if (error_ != 0 || size == 0)
        return;
    errno = 0;
    if (std::fwrite(bytes, 1, size, file_) != size)
        fail();
}

void output_file::write_at(uint64_t offset, const void *bytes, size_t size)
{
    if (error_ != 0)
        return;
    errno = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 || std::fwrite(bytes, 1, size, file_) != size ||
        std::fseek(file_, 0, SEEK_END) != 0)
        fail();
}

bool output_file::close(std::string *error)
{
    errno = 0;
    if (error_ == 0 && std::fflush(file_) != 0)
        fail();
    std::FILE *f = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(f) != 0)
        fail();
    if (error_ == 0)
        return true;
    *error = "cannot write '" + target_ + "': " + std::strerror(error_);
    discard();
    return false;
}

bool output_file::publish(std::string *error)
{
    std::string reason;
    if (!replace_file(temp_, target_, &reason)) {
        *error = "cannot write '" + target_ + "': " + reason;
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace cda_play
