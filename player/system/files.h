// What cda-play needs from the operating system's files, one implementation per system:
// telling files apart, writing and replacing them, making directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cda_play {

char path_separator();
bool file_exists(const std::string &path);

// What a path names, its links followed; "-" names standard output.
struct file_identity {
    bool exists = false;
    bool regular = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;  // names the file has, hard links counted
};
file_identity identify_file(const std::string &path);
// Whether the path, through its links, names an open file descriptor as /dev/stdout,
// /dev/fd/N and /proc/self/fd/N do: then *fd is its number where it is one of this
// process's descriptors, else -1 (another process's).
bool names_descriptor(const std::string &path, int *fd);
// Whether two paths, either of which may not exist yet, name one file: by device and
// inode where both exist, else by their directories' canonical names and the last part.
bool same_file(const std::string &a, const std::string &b);
// The path a write to `path` lands on: its symbolic links followed, also to a file that
// does not exist yet.
std::string follow_links(const std::string &path);
std::string directory_part(const std::string &path);

// File descriptors as the C runtime gives them. Each call returns 0 or the system's error
// number (errno), whose text system_error_text() gives.
// An open descriptor of this process (1: standard output) that can be written.
int output_descriptor(int number, int *fd);
// Opens an existing file for writing where it is: no truncation, no replacement.
int open_in_place(const std::string &path, int *fd);
// Opens an existing regular file for writing from its start, emptied, as the shell's '>' does.
int open_truncated(const std::string &path, int *fd);
// Creates a file that did not exist, readable and writable as a new file is.
int create_new_file(const std::string &path, int *fd);
// Whether the user may write the existing file at `path`, as access(W_OK) tells.
int check_writable(const std::string &path);
// Gives the file at `fd` the owner, group and permission bits of the file at `model`, where
// the system has them; an error where it cannot (a user may not give a file away).
int keep_owner_and_mode(int fd, const std::string &model);
// One write of up to `size` bytes, which may write fewer: *done says how many.
int write_some(int fd, const void *bytes, size_t size, size_t *done);
int write_at(int fd, uint64_t offset, const void *bytes, size_t size);
// The descriptor's file position where it can seek, appends at no fixed place and is a
// regular file; else -1.
int64_t rewritable_position(int fd);
int close_descriptor(int fd);
// Moves `from` onto `to`, replacing whatever `to` was.
int replace_file(const std::string &from, const std::string &to);
void remove_file(const std::string &path);
// Makes a directory and the missing ones it lies in, as mkdir -p: 0 where it is there at
// the end, ENOTDIR where something else has its name (or one of its folders' names), or the
// error.
int make_directories(const std::string &path);
std::string system_error_text(int code);

}  // namespace cda_play
