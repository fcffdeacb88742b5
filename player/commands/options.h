// cda-play's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drives.h"

namespace cda_play {

struct play_options {
    std::vector<drive_option> drives;
    bool info = false;
    bool list = false;
    bool json = false;
    std::string rip_all_dir;
    bool raw_files = false;
    bool flac = false;  // --rip-all into trackNN.flac
    bool verify = false;  // --rip-all reads each track twice and compares
    bool seek = false;
    int64_t seek_us = 0;
    std::string wav_path;
    std::string raw_path;
    std::string device;  // the sound output named with --device
    bool null_output = false;  // --null: decode and discard
    std::string plugin_path;
    bool quiet = false;  // -q: no line a track, no progress bar; errors still said
    // The operand: the track file to play, or the drive ("D:") for --list, --rip-all or a
    // whole disc.
    std::string track_or_drive;
    char drive = 0;  // for --list, --rip-all and a whole disc: 'A' to 'Z'
    bool whole_disc = false;  // the operand is a drive: every audio track is played
};

enum class parse_result { run, help, version, usage_error };

// On a usage error, *error says what is wrong.
parse_result parse_options(int argc, const char *const *argv, play_options *options,
                           std::string *error);

extern const char USAGE[];
extern const char VERSION[];

}  // namespace cda_play
