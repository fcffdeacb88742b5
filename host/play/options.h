// cda-play's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cda_play {

struct drive_option {
    char letter;  // 'A' to 'Z'
    std::string source;
};

struct play_options {
    std::vector<drive_option> drives;
    bool info = false;
    bool seek = false;
    int64_t seek_us = 0;
    std::string wav_path;
    std::string raw_path;
    std::string plugin_path;
    std::string track_file;
};

enum class parse_result { run, help, usage_error };

// On a usage error, *error says what is wrong.
parse_result parse_options(int argc, const char *const *argv, play_options *options, std::string *error);

extern const char USAGE[];

}  // namespace cda_play
