// cda-play's commands, each called by run() once the drives are mounted and the host is
// up: each returns the program's exit status.
#pragma once

#include <cstdio>
#include <string>

#include "options.h"

namespace cda_play {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_RUNTIME = 1;
constexpr int EXIT_USAGE = 2;
// Files were written with silence where sectors could not be read (--skip-unreadable).
constexpr int EXIT_UNREADABLE_SKIPPED = 3;
constexpr int EXIT_SIGNAL_BASE = 128;  // + the signal's number

// One track file: played, written or described (--info).
int play_one(const play_options &o, std::FILE *out, std::FILE *err);
// Every audio track of a drive in order, as a CD player plays a disc.
int play_disc(const play_options &o, std::FILE *out, std::FILE *err);
// --info of a drive: what the module finds in each of its audio tracks, in order.
int describe_disc(const play_options &o, std::FILE *out, std::FILE *err);
// Every audio track of a drive into DIR/trackNN.wav, and the disc's sheet beside them.
int rip_all(const play_options &o, std::FILE *out, std::FILE *err);
// The disc's table of contents as the module sees it, as text or JSON.
int list_disc(const play_options &o, std::FILE *out, std::FILE *err);

// One line on `err`, its control bytes escaped.
void print_line(std::FILE *err, const std::string &line);
// "cda-play: `error`" on `err`: EXIT_FAILURE_RUNTIME.
int runtime_failure(std::FILE *err, const std::string &error);
// After a play that failed: the status of the stop signal that ended it, else
// EXIT_FAILURE_RUNTIME.
int failed_play_status();

}  // namespace cda_play
