/*
 * Encodes 16-bit samples into a FLAC file through libFLAC. open_flac_sink loads the library and
 * opens the file, but the encoder is made only with the first samples, or in finish if there were
 * none, as the audio format arrives with those calls. libFLAC hands its output to the static
 * callbacks, which write it to the file and share a position and a size. finish must follow the
 * last samples, since it flushes the encoder and lets it complete the header.
 */
#include "flac_sink.h"

#include <vector>

#include "failure.h"
#include "flac_library.h"
#include "output_file.h"
#include "quoted_text.h"

namespace cda_play {

using cda_platform::fail;

namespace {

// libFLAC's own default, what `flac` writes without options.
constexpr unsigned COMPRESSION_LEVEL = 5;
// Samples converted for the encoder at a time.
constexpr size_t CHUNK_SAMPLES = 4096;

// Owns the encoder and its metadata blocks. libFLAC holds this object's address for the callbacks,
// so the object must not move while the encoder lives.
class flac_sink : public sink {
public:
    flac_sink(std::string path, const track_tags &tags, std::optional<uint64_t> known_bytes)
        : path_(std::move(path)), comments_(vorbis_comments(tags)), known_bytes_(known_bytes)
    {
    }
    ~flac_sink() override
    {
        // The encoder goes first because it refers to the metadata blocks, which libFLAC leaves to
        // the caller to free.
        if (encoder_)
            FLAC__stream_encoder_delete(encoder_);
        for (FLAC__StreamMetadata *block : metadata_)
            FLAC__metadata_object_delete(block);
    }
    flac_sink(const flac_sink &) = delete;
    flac_sink &operator=(const flac_sink &) = delete;

    bool open(std::string *error) { return file_.open(path_, error); }

    bool write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                       std::string *error) override;

    bool finish(uint64_t /*decoded_bytes*/, const audio_format &format,
                std::string *error) override;
    bool close(std::string *error) override { return file_.close(error); }
    bool publish(std::string *error) override { return file_.publish(error); }

private:
    bool start(const audio_format &format, std::string *error);
    bool encoder_failure(std::string *error);

    static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder *,
                                                const FLAC__byte *bytes, size_t size, uint32_t,
                                                uint32_t, void *self);
    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder *, FLAC__uint64 offset,
                                              void *self);
    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder *, FLAC__uint64 *offset,
                                              void *self);

    std::string path_;
    std::vector<std::string> comments_;
    // The length of the decoded audio, where the caller knows it beforehand; it serves only as an
    // estimate for the header.
    std::optional<uint64_t> known_bytes_;
    output_file file_;
    FLAC__StreamEncoder *encoder_ = nullptr;
    std::vector<FLAC__StreamMetadata *> metadata_;
    // libFLAC takes samples as 32-bit integers, so each chunk is widened here. As a member it
    // keeps its storage between chunks.
    std::vector<FLAC__int32> wide_;
    uint64_t position_ = 0;  // where libFLAC writes next
    uint64_t size_ = 0;  // the bytes written so far
    // The reason a file write failed, kept here because a callback can return no more than a
    // status to libFLAC.
    std::string write_error_;
};
// Feeds interleaved samples in chunks of at most 4096 per channel. For example, 40,000 bytes of
// stereo are 20,000 values, passed on as 8192, 8192 and 3616, which the encoder counts as 4096,
// 4096 and 1808 samples per channel.
bool flac_sink::write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                              std::string *error)
{
    if (!encoder_ && !start(format, error))
        return false;
    size_t count = bytes / sizeof(int16_t);
    auto channels = static_cast<size_t>(format.channels);
    for (size_t done = 0; done < count;) {
        size_t n = std::min(CHUNK_SAMPLES * channels, count - done);
        // The encoder takes only whole frames, one value for each channel. If less than a frame
        // remains, n becomes 0 and the loop must end, as done would no longer advance.
        n -= n % channels;
        if (n == 0)
            break;
        wide_.assign(samples + done, samples + done + n);
        if (!FLAC__stream_encoder_process_interleaved(encoder_, wide_.data(),
                                                      static_cast<uint32_t>(n / channels)))
            return encoder_failure(error);
        done += n;
    }
    return true;
}
bool flac_sink::finish(uint64_t /*decoded_bytes*/, const audio_format &format, std::string *error)
{
    // A track without samples still gets its encoder here, and so a FLAC header.
    if (!encoder_ && !start(format, error))
        return false;
    // This can still call the write callback for the last frames and the header, so a file error
    // may first show up here.
    bool ok = FLAC__stream_encoder_finish(encoder_);
    if (!write_error_.empty())
        return fail(error, write_error_);
    return ok || encoder_failure(error);
}
bool flac_sink::encoder_failure(std::string *error)
{
    // The file's own reason comes first, since libFLAC's state would say only that a callback
    // failed.
    if (!write_error_.empty())
        return fail(error, write_error_);
    return fail(error,
                "libFLAC cannot encode " + output_name(path_) + ": " +
                    FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)]);
}

bool flac_sink::start(const audio_format &format, std::string *error)
{
    encoder_ = FLAC__stream_encoder_new();
    if (!encoder_)
        return fail(error, "libFLAC cannot make an encoder: out of memory");
    auto channels = static_cast<uint32_t>(format.channels);
    // The settings and the metadata have to be in place before init_stream, as libFLAC refuses
    // them on an encoder already initialized.
    FLAC__stream_encoder_set_channels(encoder_, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
    FLAC__stream_encoder_set_sample_rate(encoder_, static_cast<uint32_t>(format.sample_rate));
    FLAC__stream_encoder_set_compression_level(encoder_, COMPRESSION_LEVEL);
    // Two bytes a sample for each channel: 176,400 bytes of stereo give 44,100. libFLAC puts the
    // estimate in the header before encoding, which counts most where the output cannot be
    // rewritten. The check on channels avoids a division by zero.
    if (known_bytes_ && channels > 0)
        FLAC__stream_encoder_set_total_samples_estimate(encoder_,
                                                        *known_bytes_ / (2 * uint64_t{channels}));
    FLAC__StreamMetadata *tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!tags)
        return fail(error, "libFLAC cannot hold the tags: out of memory");
    // Stored before the steps that can fail, so that the destructor frees it on every path.
    metadata_.push_back(tags);
    for (const std::string &comment : comments_) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        entry.length = static_cast<FLAC__uint32>(comment.size());
        // The entry only borrows the comment's bytes. The true passed below makes libFLAC copy
        // them, so nothing writes through the const_cast.
        entry.entry = reinterpret_cast<FLAC__byte *>(const_cast<char *>(comment.data()));
        if (!FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, true))
            return fail(error, "libFLAC refuses the tag " + cda_platform::quoted_text(comment));
    }
    if (!FLAC__stream_encoder_set_metadata(encoder_, metadata_.data(),
                                           static_cast<uint32_t>(metadata_.size())))
        return encoder_failure(error);
    // Without seek and tell, libFLAC writes strictly forward and leaves the header as first
    // written.
    bool seekable = file_.rewritable();
    FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder_, write, seekable ? seek : nullptr, seekable ? tell : nullptr, nullptr, this);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return fail(error, "libFLAC cannot start " + output_name(path_) + ": " +
                               FLAC__StreamEncoderInitStatusString[status]);
    return true;
}

FLAC__StreamEncoderWriteStatus flac_sink::write(const FLAC__StreamEncoder *,
                                                const FLAC__byte *bytes, size_t size, uint32_t,
                                                uint32_t, void *self)
{
    auto *s = static_cast<flac_sink *>(self);
    // libFLAC writes over STREAMINFO at the end, once it has sought back to it.
    bool ok = s->position_ < s->size_
                  ? s->file_.rewrite(s->position_, bytes, size, &s->write_error_)
                  : s->file_.write(bytes, size, &s->write_error_);
    if (!ok)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    // Only a write that ends past the old end grows the size: at position 8 of 1000 bytes, 34 more
    // move the position to 42 and leave the size at 1000.
    s->position_ += size;
    if (s->position_ > s->size_)
        s->size_ = s->position_;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus flac_sink::seek(const FLAC__StreamEncoder *, FLAC__uint64 offset,
                                              void *self)
{
    auto *s = static_cast<flac_sink *>(self);
    // Seeking to the very end is allowed and resumes appending. Beyond it there would be a gap,
    // which write has no way to fill. The file itself is not touched until the next write.
    if (offset > s->size_)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    s->position_ = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus flac_sink::tell(const FLAC__StreamEncoder *, FLAC__uint64 *offset,
                                              void *self)
{
    *offset = static_cast<flac_sink *>(self)->position_;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace

// Says only that this code can make a FLAC sink; whether libFLAC loads is found out in
// open_flac_sink.
bool flac_supported()
{
    return true;
}

bool open_flac_sink(const std::string &path, const track_tags &tags,
                    std::optional<uint64_t> known_bytes, std::unique_ptr<sink> *made,
                    std::string *error)
{
    // Before the file is made, so that a libFLAC that cannot serve leaves nothing behind.
    std::string why;
    if (!load_flac(&why))
        return fail(error, "cannot write " + output_name(path) +
                               ": FLAC files are written through libFLAC: " + why +
                               "; a WAV file needs no library");
    auto flac = std::make_unique<flac_sink>(path, tags, known_bytes);
    // On failure the new sink is destroyed on return and *made keeps what it held.
    if (!flac->open(error))
        return false;
    *made = std::move(flac);
    return true;
}

}  // namespace cda_play
