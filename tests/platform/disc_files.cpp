/*
 * Builds disc images for tests and puts them on disk. The free functions make whole files in
 * memory, as text or bytes, and touch no disk; image_dir::write stores such a result in the
 * scratch folder and returns its path for opening. Where a function takes tracks and a lead-out, a
 * track ends where the next one starts and the last ends at the lead-out, so starts must ascend
 * and the lead-out must not lie below the last of them.
 */
#include "disc_files.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "scratch_dir.h"

namespace cda_platform_test {

// An empty name gives the scratch folder itself, any other a folder inside it. An existing folder
// is no error, so two objects of one name share their files.
image_dir::image_dir(const std::string &name)
{
    std::filesystem::path dir = cda_test::scratch_dir();
    if (!name.empty()) {
        dir /= name;
        std::filesystem::create_directories(dir);
    }
    path_ = dir.string();
}

// Replaces a file of the same name. Failure is thrown, so a test does not go on with a missing or
// partial image.
std::string image_dir::write(const std::string &name, const std::vector<uint8_t> &bytes) const
{
    std::string path = path_ + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // An empty vector's data() may be null, which fwrite does not take.
    bool ok =
        file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // Closed even after a short write, so the descriptor is not leaked. The close can itself fail
    // when it flushes the last bytes.
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string image_dir::write(const std::string &name, const std::string &text) const
{
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string cdrdao_toc(const std::string &bin_path,
                       const std::vector<cda_fixtures::cue_track> &tracks, uint32_t leadout)
{
    using cda_fixtures::cue_msf;
    std::string toc = "CD_DA\n";
    for (size_t i = 0; i < tracks.size(); i++) {
        // With starts 0 and 300 and a lead-out of 750, the lengths are 300 and 450 sectors: 4 and
        // 6 seconds.
        uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start_lba : leadout;
        toc += "TRACK AUDIO\nFILE \"" + bin_path + "\" SWAP " + cue_msf(tracks[i].start_lba) + " " +
               cue_msf(end - tracks[i].start_lba) + "\n";
    }
    return toc;
}

// Lays out 150 empty sectors, the disc's sectors, the chunks and a 12-byte footer that points back
// to the first chunk.
std::vector<uint8_t> nero_image(const std::vector<uint8_t> &sectors,
                                const std::vector<cda_fixtures::cue_track> &tracks,
                                uint32_t leadout)
{
    using cda_fixtures::put_be;
    constexpr uint32_t GAP = 150;
    auto offset = [](uint32_t lba) {
        return uint64_t{lba + GAP} * cda_fixtures::IMAGE_SECTOR_BYTES;
    };
    // CUEX: the lead-in, each track's index 0 and 1 (numbers below 10 read the same in
    // BCD), the lead-out.
    std::string cuex;
    auto entry = [&](unsigned track, unsigned index, int32_t address) {
        cuex += {'\x01', static_cast<char>(track), static_cast<char>(index), '\0'};
        // Addresses are signed on the disc and stored as two's complement: -150 becomes FF FF FF
        // 6A.
        put_be(cuex, static_cast<uint32_t>(address), 4);
    };
    entry(0, 0, -static_cast<int32_t>(GAP));
    for (size_t i = 0; i < tracks.size(); i++) {
        auto start = static_cast<int32_t>(tracks[i].start_lba);
        // Only the first track has a gap before it, from -150. The others have index 0 and 1 at
        // the same sector.
        entry(static_cast<unsigned>(i + 1), 0, i == 0 ? -static_cast<int32_t>(GAP) : start);
        entry(static_cast<unsigned>(i + 1), 1, start);
    }
    entry(0xAA, 1, static_cast<int32_t>(leadout));
    // DAOX: its size, catalogue number, disc type, first and last track; per track ISRC,
    // sector size, mode (audio) and the file offsets of index 0, index 1 and its end.
    std::string body(16, '\0');
    body += {'\x01', static_cast<char>(tracks.size())};
    for (size_t i = 0; i < tracks.size(); i++) {
        uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start_lba : leadout;
        body.append(12, '\0');
        put_be(body, cda_fixtures::IMAGE_SECTOR_BYTES, 2);
        put_be(body, 0x0700, 2);
        put_be(body, 0x0001, 2);
        put_be(body, offset(tracks[i].start_lba), 8);
        put_be(body, offset(tracks[i].start_lba), 8);
        put_be(body, offset(end), 8);
    }
    std::string daox, sinf, tail;
    put_be(daox, body.size() + 8, 4);
    daox += body;
    put_be(sinf, tracks.size(), 4);
    cda_fixtures::put_nero_chunk(tail, "CUEX", cuex);
    cda_fixtures::put_nero_chunk(tail, "DAOX", daox);
    cda_fixtures::put_nero_chunk(tail, "SINF", sinf);
    cda_fixtures::put_nero_chunk(tail, "END!", "");
    tail += "NER5";
    // Must equal the place where the tail is put below. For 20 sectors that is 150 + 20 = 170
    // sectors into the file.
    put_be(tail, offset(0) + sectors.size(), 8);

    std::vector<uint8_t> file(offset(0), 0);
    file.insert(file.end(), sectors.begin(), sectors.end());
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples)
{
    std::vector<uint8_t> file;
    // Low byte first, as RIFF wants: 44,100 is AC44 in hexadecimal and is written 44 AC 00 00.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++)
            file.push_back(static_cast<uint8_t>(value >> 8 * i));
    };
    auto tag = [&](const char *text) { file.insert(file.end(), text, text + 4); };
    auto size = static_cast<uint32_t>(samples.size());
    tag("RIFF");
    // Counts what follows this field: 36 more header bytes and the samples.
    put(36 + size, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);
    put(44100, 4);
    // Bytes a second: 44,100 frames of 4 bytes, two channels of 16 bits.
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(size, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

}  // namespace cda_platform_test
