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
    int retries = 5;  // a packet whose read fails is asked again this often
    bool skip_unreadable = false;  // files too get silence for what cannot be read
    bool deemphasis = false;  // files too get a pre-emphasised track's de-emphasis
    bool no_deemphasis = false;  // nor does playback
    // The operand: the track file to play, or the drive ("D:") for --list, --rip-all or a
    // whole disc.
    std::string track_or_drive;
    char drive = 0;  // for --list, --rip-all and a whole disc: 'A' to 'Z'
    bool whole_disc = false;  // the operand is a drive: every audio track is played
    // The operand names a disc image or a device rather than a drive: mounted under the
    // first free letter from D: (mount_operand()), which `drive` then holds.
    std::string source;
    // No operand and no --drive: the system's first CD drive is the disc.
    bool default_drive = false;
};

enum class parse_result { run, help, version, usage_error };

// On a usage error, *error says what is wrong.
parse_result parse_options(int argc, const char *const *argv, play_options *options,
                           std::string *error);

extern const char USAGE[];
extern const char VERSION[];

}  // namespace cda_play
