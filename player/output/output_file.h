// Where cda-play writes. Never destroys what it cannot recreate:
// - "-" is standard output, and a name of an open descriptor (/dev/stdout, /dev/fd/N) that
//   descriptor: written through it as it is, never onto a terminal;
// - a target that exists and is no regular file (a device, a FIFO; never a terminal) is opened
//   and written in place, never replaced;
// - a regular file its user may not write is refused, as the shell's '>' refuses it;
// - anything else is written under a temporary name beside the file the target's links
//   lead to, with the mode, owner and group of the file it replaces, and renamed onto it by
//   publish(): until then nothing shows under the target's name, the link itself stays,
//   and a file never published is removed;
// - except a file with other hard links, or one whose folder takes no new file or whose
//   owner or group a new file cannot get: that is emptied and written in place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "files.h"

namespace cda_play {

class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    bool open(const std::string &target, std::string *error);
    // Buffered for a file; to a pipe, a FIFO or a device at once. The first failure is
    // reported at once and ends the output.
    bool write(const void *bytes, size_t size, std::string *error);
    // Whether bytes already written can be written again, as a WAV header with its final
    // sizes: a temporary file can, a pipe or a device cannot.
    bool rewritable() const { return start_ >= 0; }
    bool rewrite(uint64_t offset, const void *bytes, size_t size, std::string *error);
    bool close(std::string *error);
    // Renames the closed temporary file onto its target; nothing to do for one written in
    // place.
    bool publish(std::string *error);

    bool is_open() const { return fd_ >= 0; }

private:
    // Closes and removes whatever was not published; flushes what an output written in
    // place holds.
    void discard();
    // A regular file, or a name not taken yet: `id` is what it names now.
    bool open_regular(const std::string &target, const file_identity &id, int *fd,
                      std::string *error);
    // The temporary file beside final_, given the owner, group and mode of the file it
    // replaces where `replacing`: 0, or the error (EPERM where those cannot be given).
    int create_temporary(bool replacing, int *fd);
    bool write_all(const char *bytes, size_t size, std::string *error);
    bool flush(std::string *error);
    bool refuse(const std::string &reason, std::string *error);
    // The system's error `code` as the reason.
    bool fail_system(int code, std::string *error);

    int fd_ = -1;
    bool own_fd_ = false;
    bool in_place_ = false;
    bool failed_ = false;
    int64_t start_ = -1;  // the file position of the output's first byte, where rewritable
    std::string name_;
    std::string final_;  // the file the temporary one replaces
    std::string temp_;  // empty once published or removed
    std::unique_ptr<char[]> storage_;
    char *buffer_ = nullptr;  // page-aligned, within storage_
    size_t buffered_ = 0;
};

// An output as messages name it: "standard output" for "-", else its name quoted.
std::string output_name(const std::string &path);

// `text` onto `out`, flushed: what --info, --list, --help and --version write to standard
// output. False, with the reason, where it cannot be written (a full disk, a closed stdout).
bool write_text(std::FILE *out, const std::string &text, std::string *error);

}  // namespace cda_play
