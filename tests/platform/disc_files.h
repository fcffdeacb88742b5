// Disc images on disk for the drives that read files: a temporary folder, the raw sectors
// of a pattern disc, and the sheets (cue, cdrdao) that describe them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cd_drive.h"

namespace cda_platform_test {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    const std::string &path() const { return path_; }
    // Writes `name` in the folder and gives its full path.
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string write(const std::string &name, const std::string &text) const;

private:
    std::string path_;
};

// "mm:ss:ff" of a count of sectors.
std::string msf(uint32_t sectors);

// A cue sheet of one BINARY file, each track starting at INDEX 01 of its start sector.
std::string cue_sheet(const std::string &bin_name, uint8_t first_track,
                      const std::vector<cda_platform::track_layout> &tracks);

// A cdrdao table of the audio tracks, each a part of `bin_path` (little-endian samples, so
// SWAP); the last runs to the lead-out.
std::string cdrdao_toc(const std::string &bin_path, const std::vector<cda_platform::track_layout> &tracks,
                       uint32_t leadout);

// A 16-bit 44,100 Hz stereo WAVE file of CD samples.
std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples);

}  // namespace cda_platform_test
