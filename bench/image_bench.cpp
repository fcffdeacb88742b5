// Streaming a track of a disc image through the demuxer, once through each back-end the
// device layer has for images (libcdio's, for Nero images, and the project's cue-sheet
// reader), beside plain reads of the same bytes from the image file: what the device layer
// costs over the file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bin_cue_drive.h"
#include "cda_demux.h"
#include "device_layer.h"
#include "disc_image.h"
#include "host_test_hooks.h"
#include "streaming.h"

namespace {

constexpr uint32_t TRACK_SECTORS = 10 * FRAMES_PER_MINUTE;

using open_fn = std::shared_ptr<cda_platform::cd_drive> (*)(const std::string &, std::string *);

// glibc maps blocks of 128 KiB and more on their own, 16 bytes into a page: so lies libcdio's
// read buffer in cda-play, and on some processors the kernel copies the image into it
// several times slower than into an aligned one. The bound is fixed here: glibc would raise
// it once such a block is freed, and later runs would time another placement.
const int fixed_mmap_threshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

// One image of one track, written on first use into a directory of its own that goes away
// at exit. Just written, it is in the page cache: the runs time reads, not the disk.
class bench_image {
public:
    bench_image()
        : dir_(std::filesystem::temp_directory_path() /
               ("cda_image_bench_" + std::to_string(getpid())))
    {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        std::vector<std::vector<uint8_t>> tracks{cda_mkdisc::pattern_sectors(0, TRACK_SECTORS)};
        if (cda_mkdisc::write_disc_image((dir_ / "disc").string(), tracks, &error_).empty() &&
            error_.empty())
            error_ = "cannot write the image";
        if (error_.empty() &&
            !cda_mkdisc::write_nrg_image((dir_ / "disc").string(), tracks, &error_))
            error_ = "cannot write the Nero image: " + error_;
    }
    ~bench_image()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bench_image(const bench_image &) = delete;
    bench_image &operator=(const bench_image &) = delete;

    std::string cue() const { return (dir_ / "disc.cue").string(); }
    std::string nrg() const { return (dir_ / "disc.nrg").string(); }
    std::string bin() const { return (dir_ / "disc.bin").string(); }
    const std::string &error() const { return error_; }

private:
    std::filesystem::path dir_;
    std::string error_;
};

const bench_image &image()
{
    static bench_image once;
    return once;
}

// The same bytes in packets of the same size, read with stdio as any program would.
bool read_file(const std::string &path, uint64_t bytes)
{
    static std::vector<uint8_t> packet(PACKET_BYTES);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint64_t at = 0;
    while (at < bytes && std::fread(packet.data(), 1, PACKET_BYTES, f) == PACKET_BYTES) {
        at += PACKET_BYTES;
        benchmark::DoNotOptimize(packet[0]);
    }
    std::fclose(f);
    return at >= bytes;
}

// The image `source` names ("cue" or "nrg") through the drive `open_drive` makes of it.
void BM_StreamImageBesideFread(benchmark::State &state, open_fn open_drive, const char *source)
{
    if (!image().error().empty()) {
        state.SkipWithError(image().error().c_str());
        return;
    }
    std::string error;
    auto drive = open_drive(std::string(source) == "nrg" ? image().nrg() : image().cue(), &error);
    if (!drive) {
        state.SkipWithError(error.c_str());
        return;
    }
    host_reset_registrations();
    av_register_input_format(&cda_demuxer);
    cda_platform::mount('D', drive);
    double demux = 0, plain = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        bytes = cda_bench::stream_track("D:\\Track01.cda");
        demux += cda_bench::seconds_since(t);
        t = std::chrono::steady_clock::now();
        bool read = bytes > 0 && read_file(image().bin(), bytes);
        plain += cda_bench::seconds_since(t);
        if (!read) {
            state.SkipWithError("the track or the image file could not be read");
            break;
        }
    }
    cda_platform::unmount_all();
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["demux_s"] = demux / state.iterations();
    state.counters["fread_s"] = plain / state.iterations();
    state.counters["ratio"] = plain > 0 ? demux / plain : 0;
}
// Cue sheets never go to libcdio: it reads the Nero image of the same disc.
BENCHMARK_CAPTURE(BM_StreamImageBesideFread, libcdio_nrg, cda_platform::open_drive, "nrg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StreamImageBesideFread, cue_reader, cda_platform::open_bin_cue, "cue")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
