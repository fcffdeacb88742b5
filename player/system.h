// What cda-play needs from the operating system, one file per system: loading the module,
// finding the program's own directory, telling a terminal, writing and replacing files,
// and the signals that stop it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cda_play {

// The loaded library, or none with a reason in *error. Never unloaded: the host's
// libraries keep pointers into it for as long as the process runs.
void *load_library(const std::string &path, std::string *error);
// The address of an exported function, or none.
void *library_symbol(void *library, const char *name);
// Makes the drives mounted here serve a loaded module's device calls. False, with a
// reason, when that cannot be done. Where only system devices are mounted, the system
// serves them itself through the module's imports as they shipped.
bool serve_device_calls(void *module, bool only_system_devices, std::string *error);

// The directory that holds the running program, without a final separator; empty when
// the system does not tell.
std::string program_directory();
char path_separator();
bool file_exists(const std::string &path);

bool is_terminal(std::FILE *stream);
bool is_terminal_descriptor(int fd);
// The width in columns of the terminal `stream` writes to, or 0 where it does not say.
int terminal_columns(std::FILE *stream);
// The columns a terminal gives to UTF-8 text: two for a wide character (CJK), none for a
// combining one, one for the others and for what the system cannot tell.
size_t text_columns(const std::string &utf8);
long process_id();
// Where standard input, output or error is closed, a placeholder that cannot be written
// takes its number, so that no file opened later becomes one of them by chance.
void guard_standard_descriptors();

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

// Standard input in single-key mode (no line editing, no echo), for the player's keys:
// false where it is no terminal or cannot be set so. restore_terminal() puts back the
// settings it had; it is safe to call when nothing was changed.
bool start_terminal_keys();
void restore_terminal();
// The bytes typed so far, without waiting: how many went into `bytes`, 0 for none.
size_t read_typed(char *bytes, size_t room);
// Waits that many milliseconds, or less where a signal arrives.
void sleep_ms(int ms);

// SIGHUP, SIGPIPE, SIGINT and SIGTERM where the system has them, none restarting the
// call it interrupts; one that the process was started with ignored stays ignored.
void on_stop_signals(void (*handler)(int));

}  // namespace cda_play
