/*
 * Makes the inputs that disc tests read and puts them on disk. cdrdao_toc, nero_image and
 * wave_file only build contents in memory; image_dir::write stores such contents in a folder under
 * the scratch directory and returns the path. The two disc layouts take each track's end from the
 * next track's start and the last one's from the lead-out, so tracks must come in ascending order.
 * fifo_release instead makes FIFOs and runs a thread that frees readers waiting on them until it
 * is destroyed.
 */
#include "disc_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "scratch_dir.h"
#include "cdda_read.h"

namespace cda_test {

// Gives an empty vector unless exactly one whole sector was read, so a partly filled buffer never
// passes for data.
std::vector<uint8_t> read_one_sector(cda_platform::cd_drive &drive, uint32_t lba)
{
    std::vector<uint8_t> out(cda_platform::SECTOR_BYTES);
    if (drive.read_raw(cda_test::cdda_read(lba, 1), out.data()) !=
        int64_t{cda_platform::SECTOR_BYTES})
        out.clear();
    return out;
}

// Shared with the watcher thread. The mutex guards stopping; released is atomic because released()
// reads it without the lock; paths is filled before the thread starts and not changed while it
// runs.
struct fifo_release::state {
    std::vector<std::string> paths;
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::atomic<bool> released{false};
    std::thread watcher;
};

fifo_release::fifo_release(std::vector<std::string> paths) : state_(std::make_unique<state>())
{
    state_->paths = std::move(paths);
    for (const std::string &path : state_->paths)
        if (mkfifo(path.c_str(), 0644) != 0)
            throw std::runtime_error("cannot make the FIFO " + path);
    state *s = state_.get();
    // Each 50 ms timeout leads to one pass over the paths. Waiting on the condition instead of
    // sleeping lets the destructor end the thread at once.
    s->watcher = std::thread([s] {
        std::unique_lock<std::mutex> lock(s->mutex);
        // A writer's open without waiting succeeds only while a reader has the FIFO open.
        while (!s->stop.wait_for(lock, std::chrono::milliseconds(50), [s] { return s->stopping; }))
            for (const std::string &path : s->paths) {
                // Without O_NONBLOCK this open would block until a reader came, and the
                // destructor's join could hang with it.
                int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    // Set before the close, since the close is what gives the reader its end of
                    // file: a reader that has seen it finds released() already true.
                    s->released = true;
                    ::close(fd);
                }
            }
    });
}

fifo_release::~fifo_release()
{
    {
        // Changing the flag under the lock keeps the watcher from testing it just before the
        // change and then missing the notification.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->stop.notify_all();
    // The thread uses the state and its paths, so it must have ended before either goes.
    state_->watcher.join();
    for (const std::string &path : state_->paths)
        std::remove(path.c_str());
}

bool fifo_release::released() const
{
    return state_->released;
}

image_dir::image_dir(const std::string &name)
{
    std::filesystem::path dir = cda_test::scratch_dir();
    if (!name.empty()) {
        dir /= name;
        std::filesystem::create_directories(dir);
    }
    path_ = dir.string();
}

std::string image_dir::write(const std::string &name, const std::vector<uint8_t> &bytes) const
{
    std::string path = path_ + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // An empty vector's data() may be null, which fwrite does not take.
    bool ok =
        file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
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

// With starts 0 and 300 and a lead-out of 1000, the tracks get lengths of 300 and 700 sectors,
// each read from its own start in the one bin file.
std::string cdrdao_toc(const std::string &bin_path,
                       const std::vector<cda_mkdisc::cue_track> &tracks, uint32_t leadout)
{
    using cda_mkdisc::cue_msf;
    std::string toc = "CD_DA\n";
    for (size_t i = 0; i < tracks.size(); i++) {
        uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start_lba : leadout;
        toc += "TRACK AUDIO\nFILE \"" + bin_path + "\" SWAP " + cue_msf(tracks[i].start_lba) + " " +
               cue_msf(end - tracks[i].start_lba) + "\n";
    }
    return toc;
}

std::vector<uint8_t> nero_image(const std::vector<uint8_t> &sectors,
                                const std::vector<cda_mkdisc::cue_track> &tracks, uint32_t leadout)
{
    std::vector<uint32_t> starts;
    for (const auto &t : tracks)
        starts.push_back(t.start_lba);
    // The lead-out goes in as one more start, which closes the last track.
    starts.push_back(leadout);
    std::string tail = cda_mkdisc::nrg_tail(starts);
    std::vector<uint8_t> file(uint64_t{cda_mkdisc::NRG_GAP_SECTORS} * SECTOR_BYTES, 0);
    file.insert(file.end(), sectors.begin(), sectors.end());
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples)
{
    std::vector<uint8_t> file;
    // Writes the low byte first, as RIFF wants: put(16, 4) gives 10 00 00 00 in hex.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++)
            file.push_back(static_cast<uint8_t>(value >> 8 * i));
    };
    auto tag = [&](const char *text) { file.insert(file.end(), text, text + 4); };
    auto size = static_cast<uint32_t>(samples.size());
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    put(36 + size, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);
    put(SAMPLE_RATE, 4);
    put(BYTES_PER_SECOND, 4);
    // Bytes per frame: 2 channels of 2 bytes each.
    put(4, 2);
    put(16, 2);
    tag("data");
    put(size, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

}  // namespace cda_test
