// Track files the drive does not serve: 44-byte "CDDA" files under their Windows names
// ("D:\Track05.cda") in a temporary current folder, as a host finds them when a track file
// was kept from another disc or the disc changed after the file was listed. The host opens
// them as ordinary files, so the module meets tracks that its table of contents lacks.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cda_faults {

class stale_track_files {
public:
    explicit stale_track_files(const std::vector<std::string> &names)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cda_faults_XXXXXX").string();
        ok_ = mkdtemp(pattern.data()) != nullptr;
        dir_ = pattern;
        previous_ = std::filesystem::current_path(ec_);
        ok_ = ok_ && ::chdir(dir_.c_str()) == 0;
        uint8_t riff[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'C', 'D', 'D', 'A', 'f', 'm', 't', ' ', 24};
        for (const auto &name : names) {
            std::FILE *f = std::fopen(name.c_str(), "wb");
            ok_ = ok_ && f && std::fwrite(riff, 1, sizeof riff, f) == sizeof riff;
            if (f)
                std::fclose(f);
        }
    }

    ~stale_track_files()
    {
        std::filesystem::current_path(previous_, ec_);
        std::filesystem::remove_all(dir_, ec_);
    }

    stale_track_files(const stale_track_files &) = delete;
    stale_track_files &operator=(const stale_track_files &) = delete;

    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    std::string dir_;
    std::filesystem::path previous_;
    std::error_code ec_;
};

}  // namespace cda_faults
