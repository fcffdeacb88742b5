// Disc images on disk for the drives that read files: a folder of the running test's own,
// and the files, beside the cue sheets of tools/mkdisc, that a pattern disc's sectors are
// read from (cdrdao tables, Nero images, WAVE files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "disc_image.h"

namespace cda_test {

// The test's scratch directory (cda_test::scratch_dir), or a folder `name` within it.
class image_dir {
public:
    explicit image_dir(const std::string &name = "");

    const std::string &path() const { return path_; }
    // Writes `name` in the folder and gives its full path.
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string write(const std::string &name, const std::string &text) const;

private:
    std::string path_;
};

// A cdrdao table of the audio tracks, each a part of `bin_path` (little-endian samples, so
// SWAP); the last runs to the lead-out.
std::string cdrdao_toc(const std::string &bin_path,
                       const std::vector<cda_mkdisc::cue_track> &tracks, uint32_t leadout);

// A Nero image of the audio tracks, sector 0 at the start of `sectors`, laid out as
// cda-mkdisc writes one (a 150-sector gap, the sectors, CUEX, DAOX, SINF, END!, "NER5"),
// but with tracks of any length: cda-mkdisc pads each to 300 sectors.
std::vector<uint8_t> nero_image(const std::vector<uint8_t> &sectors,
                                const std::vector<cda_mkdisc::cue_track> &tracks, uint32_t leadout);

// Sector `lba` of a drive's disc read raw (IOCTL_CDROM_RAW_READ): its bytes, or none when
// the read fails.
std::vector<uint8_t> read_one_sector(cda_platform::cd_drive &drive, uint32_t lba);

// FIFOs made for a test of what must never wait on one. Should a reader still open one
// and block, it is let go after a while (a writer opens and closes the FIFO, so the
// reader sees its end) and released() says so: a failure, not a test that hangs.
class fifo_release {
public:
    explicit fifo_release(std::vector<std::string> paths);
    ~fifo_release();
    bool released() const;

private:
    struct state;
    std::unique_ptr<state> state_;
};

// A 16-bit 44,100 Hz stereo WAVE file of CD samples.
std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples);

}  // namespace cda_test
