// What the cue-sheet and cdrdao fuzz targets share: a folder of the files their seeds
// name (raw sectors, a WAVE file, an ISO, a folder, a FIFO, /dev/zero behind a link), the
// sheet written afresh for each input, and the checks on what the reader made of it. A
// reader that opened the FIFO would wait for ever: libFuzzer's timeout reports it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "fuzz_check.h"
#include "fuzz_drive.h"

namespace cda_fuzz_sheet {

using namespace cda_platform;

inline std::string &folder()
{
    static std::string path;
    return path;
}

inline void remove_folder()
{
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
}

inline void write_file(const std::string &name, const std::vector<uint8_t> &bytes)
{
    std::FILE *file = std::fopen((folder() + "/" + name).c_str(), "wb");
    FUZZ_CHECK(file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    FUZZ_CHECK(std::fclose(file) == 0);
}

inline std::vector<uint8_t> le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The files the seeds name, in a folder of this process's own.
inline void make_folder()
{
    const char *dir = std::getenv("TMPDIR");
    folder() =
        std::string(dir && *dir ? dir : "/tmp") + "/cda_fuzz_sheet_" + std::to_string(getpid());
    remove_folder();
    std::filesystem::create_directories(folder() + "/Disc 1");
    std::filesystem::create_directory(folder() + "/sub");
    std::atexit(remove_folder);
    std::vector<uint8_t> sectors(30 * SECTOR_BYTES + 1000);
    for (size_t i = 0; i < sectors.size(); i++)
        sectors[i] = static_cast<uint8_t>(i * 7 + i / SECTOR_BYTES);
    write_file("disc.bin", sectors);
    write_file("Disc 1/disc.bin", sectors);
    write_file("My Album.bin",
               std::vector<uint8_t>(sectors.begin(), sectors.begin() + 5 * SECTOR_BYTES));
    write_file("data.iso", std::vector<uint8_t>(10 * 2048, 0x5A));
    // 16-bit 44,100 Hz stereo WAVE of 7 sectors and a half.
    uint32_t bytes = 7 * SECTOR_BYTES + SECTOR_BYTES / 2;
    std::vector<uint8_t> wave;
    auto put = [&wave](std::vector<uint8_t> b) { wave.insert(wave.end(), b.begin(), b.end()); };
    put({'R', 'I', 'F', 'F'});
    put(le32(36 + bytes));
    put({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(le32(16));
    put({1, 0, 2, 0});
    put(le32(44100));
    put(le32(44100 * 4));
    put({4, 0, 16, 0, 'd', 'a', 't', 'a'});
    put(le32(bytes));
    wave.insert(wave.end(), sectors.begin(), sectors.begin() + bytes);
    write_file("a.wav", wave);
    FUZZ_CHECK(mkfifo((folder() + "/fifo.bin").c_str(), 0600) == 0);
    std::filesystem::create_symlink("/dev/zero", folder() + "/zero.bin");
}

// No message or note copies a control byte of the sheet to a terminal.
inline void check_text(const std::string &text)
{
    for (char c : text)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

using opener = std::shared_ptr<cd_drive> (*)(const std::string &, std::string *,
                                             std::vector<std::string> *);

// The sheet's bytes as `name` in the folder, opened: a drive whose table holds and whose
// tracks read within the disc, or a refusal with its reason.
inline void open_sheet(const uint8_t *data, size_t size, const char *name, opener open)
{
    std::string path = folder() + "/" + name;
    write_file(name, std::vector<uint8_t>(data, data + size));
    std::string error;
    std::vector<std::string> notes;
    std::shared_ptr<cd_drive> drive = open(path, &error, &notes);
    check_text(error);
    for (const std::string &note : notes)
        check_text(note);
    if (!drive) {
        FUZZ_CHECK(error.find("cannot open disc image or device '" + path + "'") == 0);
        return;
    }
    cda_fuzz::read_every_track(*drive);
}

}  // namespace cda_fuzz_sheet
