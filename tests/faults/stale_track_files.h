// Track files the drive does not serve: 44-byte "CDDA" files under their Windows names
// ("D:\Track05.cda") in the test's own directory, made the current one, as a host finds them when a
// track file was kept from another disc or the disc changed after the file was listed. The host
// opens them as ordinary files, so the module meets tracks that its table of contents lacks.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace cda_faults {

class stale_track_files {
public:
    explicit stale_track_files(const std::vector<std::string> &names)
    {
        previous_ = std::filesystem::current_path(ec_);
        ok_ = ::chdir(cda_test::scratch_dir().c_str()) == 0;
        uint8_t riff[44] = {'R', 'I', 'F', 'F', 36,  0,   0,   0, 'C',
                            'D', 'D', 'A', 'f', 'm', 't', ' ', 24};
        for (const auto &name : names) {
            std::FILE *f = std::fopen(name.c_str(), "wb");
            ok_ = ok_ && f && std::fwrite(riff, 1, sizeof riff, f) == sizeof riff;
            if (f)
                std::fclose(f);
        }
    }

    ~stale_track_files() { std::filesystem::current_path(previous_, ec_); }

    stale_track_files(const stale_track_files &) = delete;
    stale_track_files &operator=(const stale_track_files &) = delete;

    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    std::filesystem::path previous_;
    std::error_code ec_;
};

}  // namespace cda_faults
