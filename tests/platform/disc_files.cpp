#include "disc_files.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace cda_platform_test {

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cda_platform_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string temp_dir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::string path = path_ + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(file);
    return path;
}

std::string temp_dir::write(const std::string &name, const std::string &text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string msf(uint32_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

std::string cue_sheet(const std::string &bin_name, uint8_t first_track,
                      const std::vector<cda_platform::track_layout> &tracks) {
    std::string sheet = "FILE \"" + bin_name + "\" BINARY\n";
    for (size_t i = 0; i < tracks.size(); i++) {
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02u %s\n", unsigned(first_track + i),
                      tracks[i].data ? "MODE1/2352" : "AUDIO");
        sheet += line;
        sheet += "    INDEX 01 " + msf(tracks[i].start_lba) + "\n";
    }
    return sheet;
}

std::string cdrdao_toc(const std::string &bin_path, const std::vector<cda_platform::track_layout> &tracks,
                       uint32_t leadout) {
    std::string toc = "CD_DA\n";
    for (size_t i = 0; i < tracks.size(); i++) {
        uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start_lba : leadout;
        toc += "TRACK AUDIO\nFILE \"" + bin_path + "\" SWAP " + msf(tracks[i].start_lba) + " " +
               msf(end - tracks[i].start_lba) + "\n";
    }
    return toc;
}

std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples) {
    std::vector<uint8_t> file;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++)
            file.push_back(static_cast<uint8_t>(value >> 8 * i));
    };
    auto tag = [&](const char *text) { file.insert(file.end(), text, text + 4); };
    auto size = static_cast<uint32_t>(samples.size());
    tag("RIFF");
    put(36 + size, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(size, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

}  // namespace cda_platform_test
