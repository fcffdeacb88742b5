// What the end-to-end tests share beside tests/support: the disc image the fixture wrote,
// running the built cda-play, what it left in a directory, reading WAV files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "byte_check.h"
#include "delivered_sectors.h"
#include "player.h"
#include "scratch_dir.h"
#include "shell_quote.h"
#include "track_path.h"

namespace e2e {

using cda_test::delivered_sectors;
using cda_test::files_in;
using cda_test::play_result;
using cda_test::read_file;
using cda_test::same_bytes;
using cda_test::track_path;
using cda_test::write_file;

inline std::string image_path(const std::string &name)
{
    return std::string(CDA_E2E_IMAGES) + "/" + name;
}

// The fixture's disc (make_images.sh): a PCM tone, then a track of 1000 generated sectors;
// track 7 is a DTS-CD track.
constexpr int PCM_TRACK = 1;
constexpr int LONG_TRACK = 2;
constexpr int DTS_TRACK = 7;

// cda-play's arguments with the fixture's disc as drive D: first.
inline std::vector<std::string> with_disc(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--drive", "D=" + image_path("disc.cue")});
    return args;
}

// The names in `dir`, in any order.
inline std::set<std::string> names_in(const std::string &dir)
{
    auto names = files_in(dir);
    return {names.begin(), names.end()};
}

// Whether a file of `dir` is one that cda-play writes under a temporary name.
inline bool has_temporary(const std::string &dir)
{
    for (const auto &name : files_in(dir))
        if (name.find(".part") != std::string::npos)
            return true;
    return false;
}

// The test's own directory, as a string for the command lines.
inline std::string work_dir()
{
    return cda_test::scratch_dir().string();
}

inline std::string text_of(const std::string &path)
{
    auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

struct track {
    uint32_t start;
    uint32_t sectors;
};

// The tracks of images/disc.cue, from its INDEX 01 lines and the size of disc.bin.
inline std::vector<track> disc_layout()
{
    std::ifstream cue(image_path("disc.cue"));
    std::vector<track> tracks;
    for (std::string line; std::getline(cue, line);) {
        unsigned m, s, f;
        if (std::sscanf(line.c_str(), " INDEX 01 %u:%u:%u", &m, &s, &f) == 3)
            tracks.push_back({m * 4500 + s * 75 + f, 0});
    }
    struct stat st;
    auto total = stat(image_path("disc.bin").c_str(), &st) == 0
                     ? static_cast<uint32_t>(st.st_size / SECTOR_BYTES)
                     : 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i].sectors = (i + 1 < tracks.size() ? tracks[i + 1].start : total) - tracks[i].start;
    return tracks;
}

// Bytes of the image from sector `from`, `sectors` of them.
inline std::vector<uint8_t> image_sectors(uint32_t from, uint32_t sectors)
{
    auto bytes = read_file(image_path("disc.bin"), uint64_t{from} * SECTOR_BYTES,
                           uint64_t{sectors} * SECTOR_BYTES);
    return bytes.size() == uint64_t{sectors} * SECTOR_BYTES ? bytes : std::vector<uint8_t>{};
}

using cda_test::command_output;
using cda_test::quote;

// The shell command that runs the built cda-play in `dir` with the given arguments; `env`
// goes before it (such as "CDA_DRIVE_D=..."), and every CDA_DRIVE_ variable of the test's
// own environment is cleared. `shell` runs first, in the same shell (such as "ulimit -f 10").
inline std::string play_command(const std::string &dir, const std::vector<std::string> &args,
                                const std::string &env = "", const std::string &shell = "")
{
    std::string cmd =
        "cd " + quote(dir) + " && " + (shell.empty() ? "" : shell + "; ") + "exec env";
    for (char l = 'A'; l <= 'Z'; ++l)
        cmd += std::string(" -u CDA_DRIVE_") + l;
    cmd += " " + env + " " + quote(CDA_PLAY);
    for (const auto &a : args)
        cmd += " " + quote(a);
    return cmd;
}

// Runs the built cda-play (see play_command); its output and errors are collected beside
// `dir`, not in it.
inline play_result run_play(const std::string &dir, const std::vector<std::string> &args,
                            const std::string &env = "", const std::string &shell = "")
{
    std::string out_path = dir + ".stdout", err_path = dir + ".stderr";
    std::string cmd = "(" + play_command(dir, args, env, shell) + ") >" + quote(out_path) + " 2>" +
                      quote(err_path);
    int status = std::system(cmd.c_str());
    play_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out_path),
                  text_of(err_path)};
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return r;
}

// The same with standard output a pipe, which the test reads to its end.
inline play_result run_play_piped(const std::string &dir, const std::vector<std::string> &args)
{
    std::string err_path = dir + ".stderr";
    std::string cmd = "(" + play_command(dir, args) + ") 2>" + quote(err_path);
    play_result r{-1, "", ""};
    int status;
    r.out = command_output(cmd, &status);
    if (status == -1)
        return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = text_of(err_path);
    std::remove(err_path.c_str());
    return r;
}

struct wav_file {
    bool valid = false;
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;
};

inline uint32_t le(const std::vector<uint8_t> &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// A 44-byte-header WAV file whose sizes agree with the file's.
inline wav_file read_wav(const std::string &path)
{
    auto b = read_file(path);
    wav_file w;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 || le(b, 16, 4) != 16 ||
        std::memcmp(b.data() + 36, "data", 4) != 0 || le(b, 4, 4) != b.size() - 8 ||
        le(b, 40, 4) != b.size() - 44)
        return w;
    w.format = static_cast<uint16_t>(le(b, 20, 2));
    w.channels = static_cast<uint16_t>(le(b, 22, 2));
    w.sample_rate = le(b, 24, 4);
    w.bits = static_cast<uint16_t>(le(b, 34, 2));
    w.valid = le(b, 28, 4) == w.sample_rate * w.channels * 2 && le(b, 32, 2) == w.channels * 2u;
    w.data.assign(b.begin() + 44, b.end());
    return w;
}

}  // namespace e2e
