// WAVE, AIFF and FLAC files through libsndfile, which tells them by their headers. The
// library (and the codecs it brings: FLAC, Vorbis, Opus, MPEG) is loaded at the first such
// file, not with the device layer: most discs are read from raw images or drives.
#include <sndfile.h>

#include <memory>
#include <vector>

#include "failure.h"
#include "image_source.h"
#include "quoted_text.h"
#include "runtime_library.h"

namespace cda_platform {

namespace {

constexpr char SNDFILE_LIBRARY[] = CDA_SNDFILE_SONAME;  // the one built against

// The functions of libsndfile this reader calls.
struct sndfile_functions {
    // The types come from sndfile.h through decltype, which does not evaluate its operand, so
    // naming the functions here makes no link-time reference to the library.
    decltype(&::sf_open_fd) open_fd = nullptr;
    decltype(&::sf_strerror) strerror = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_seek) seek = nullptr;
    decltype(&::sf_readf_short) readf_short = nullptr;
};

// Loaded once for the process; the loader's reason every time where it cannot be.
const sndfile_functions *sndfile(std::string *error)
{
    // Static, so the pointer returned stays valid until the process ends; each open source keeps a
    // reference to this table.
    static sndfile_functions functions;
    auto bind = [](void *library, std::string *why) {
        const char *so = SNDFILE_LIBRARY;
        // The chain stops at the first function that cannot be bound and gives false; the pointers
        // after it stay null.
        return bind_runtime_function(library, so, "sf_open_fd", &functions.open_fd, why) &&
               bind_runtime_function(library, so, "sf_strerror", &functions.strerror, why) &&
               bind_runtime_function(library, so, "sf_close", &functions.close, why) &&
               bind_runtime_function(library, so, "sf_seek", &functions.seek, why) &&
               bind_runtime_function(library, so, "sf_readf_short", &functions.readf_short, why);
    };
    return load_runtime_library_once(SNDFILE_LIBRARY, bind, error) ? &functions : nullptr;
}

// Only made once the library is loaded.
struct sound_file_closer {
    // unique_ptr calls its deleter for a non-null file only, and such a file came from open_fd, so
    // the table is there and its pointer needs no check.
    void operator()(SNDFILE *file) const { sndfile(nullptr)->close(file); }
};
using unique_sound_file = std::unique_ptr<SNDFILE, sound_file_closer>;

// Gives the decoded audio as interleaved 16-bit stereo, low byte first. A sample here is a left
// and right pair, four bytes of output, and reads that follow one another go on without a seek.
class sound_file_source : public image_source {
public:
    sound_file_source(const sndfile_functions &library, unique_file stream, unique_sound_file file,
                      uint64_t samples)
        : library_(library), stream_(std::move(stream)), file_(std::move(file)), samples_(samples)
    {
    }

    uint64_t samples() const override { return samples_; }

    // `out` must hold count * 4 bytes. Anything short of `count` pairs is a failure, and `out` is
    // then left unwritten.
    bool read(uint64_t first, uint64_t count, uint8_t *out) override
    {
        if (static_cast<uint64_t>(position_) != first) {
            // Forgotten before the seek, so that after a failed one the next read seeks again
            // instead of trusting a stale position.
            position_ = -1;
            if (library_.seek(file_.get(), static_cast<sf_count_t>(first), SEEK_SET) !=
                static_cast<sf_count_t>(first))
                return false;
        }
        // Two shorts for each pair: 588 pairs take 1,176 shorts and become 2,352 bytes. The buffer
        // is a member so its memory is reused from read to read.
        pcm_.resize(static_cast<size_t>(count) * 2);
        // readf counts frames (pairs), not single shorts, so its result compares with `count`
        // directly.
        if (library_.readf_short(file_.get(), pcm_.data(), static_cast<sf_count_t>(count)) !=
            static_cast<sf_count_t>(count)) {
            position_ = -1;
            return false;
        }
        // Split by shifts, so the byte order of the host does not matter: -2 is 0xFFFE and is
        // written as FE FF.
        for (size_t i = 0; i < pcm_.size(); i++) {
            auto sample = static_cast<uint16_t>(pcm_[i]);
            out[2 * i] = static_cast<uint8_t>(sample);
            out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
        position_ = static_cast<int64_t>(first + count);
        return true;
    }

private:
    const sndfile_functions &library_;
    unique_file stream_;  // what libsndfile reads: declared first, so closed after it
    unique_sound_file file_;
    const uint64_t samples_;
    // The pair the library reads next, or -1 when unknown; a file just opened stands at 0.
    int64_t position_ = 0;
    std::vector<short> pcm_;
};

std::string sample_kind(int format)
{
    // The mask keeps the sample encoding and drops the container, so a 16-bit FLAC file counts as
    // 16-bit here, not as compressed.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return "8-bit";
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    case SF_FORMAT_PCM_32:
        return "32-bit";
    case SF_FORMAT_FLOAT:
        return "32-bit floating-point";
    case SF_FORMAT_DOUBLE:
        return "64-bit floating-point";
    default:
        return "compressed";
    }
}

std::string channel_kind(int channels)
{
    return channels == 1   ? "mono"
           : channels == 2 ? "stereo"
                           : std::to_string(channels) + "-channel";
}

}  // namespace

// Takes the stream over: on each refusal `source` closes it on return, and on success it moves
// into the source returned.
std::unique_ptr<image_source> open_sound_file(image_file source, const std::string &path,
                                              std::string *error)
{
    std::string why;
    const sndfile_functions *library = sndfile(&why);
    if (!library) {
        fail(error,
             quoted_text(path) + ": WAVE, AIFF and FLAC files are read through libsndfile: " + why);
        return nullptr;
    }
    SF_INFO info{};
    // SF_FALSE leaves the descriptor open when the library closes its file, as the stream owns it;
    // otherwise it would be closed twice.
    unique_sound_file file(
        library->open_fd(fileno(source.stream.get()), SFM_READ, &info, SF_FALSE));
    if (!file) {
        // With no handle to ask about, strerror(nullptr) gives the reason of the failed open.
        fail(error, "cannot read " + quoted_text(path) +
                        " as WAVE, AIFF or FLAC: " + library->strerror(nullptr));
        return nullptr;
    }
    // A negative frame count is refused here because it would turn into a huge unsigned length
    // below.
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 ||
        info.samplerate != static_cast<int>(SAMPLE_RATE) || info.channels != 2 || info.frames < 0) {
        fail(error, quoted_text(path) + " holds " + sample_kind(info.format) + " " +
                        std::to_string(info.samplerate) + " Hz " + channel_kind(info.channels) +
                        " audio; only 16-bit 44100 Hz stereo PCM is read");
        return nullptr;
    }
    return std::make_unique<sound_file_source>(*library, std::move(source.stream), std::move(file),
                                               static_cast<uint64_t>(info.frames));
}

}  // namespace cda_platform
