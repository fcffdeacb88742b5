// A file written under a temporary name beside its target and renamed onto the target
// only when complete: until publish() succeeds nothing shows under the target's name, and
// a file never published is removed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace cda_play {

class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    bool open(const std::string &target, std::string *error);
    // Failures are kept and reported by close().
    void write(const void *bytes, size_t size);
    void write_at(uint64_t offset, const void *bytes, size_t size);
    // Closes the temporary file: false when any write failed.
    bool close(std::string *error);
    // Renames the closed file onto its target.
    bool publish(std::string *error);

    bool is_open() const { return file_ != nullptr; }
    bool is_used() const { return !temp_.empty(); }
    const std::string &target() const { return target_; }

private:
    void fail();
    void discard();

    std::FILE *file_ = nullptr;
    // Packets are 9,408 bytes: stdio's default buffer would write each in two system calls.
    std::unique_ptr<char[]> buffer_;
    std::string target_;
    std::string temp_;  // empty once published or removed
    int error_ = 0;
};

}  // namespace cda_play
