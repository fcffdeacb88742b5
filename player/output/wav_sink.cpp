/*
 * Writes a track's samples into a WAV file, with rewritable() of the output file deciding when the
 * header goes out. A rewritable file gets blank bytes in open() and the real header in finish();
 * another gets its header before the first samples. The calls must go open(), write_samples() for
 * each run of samples, then finish().
 */
#include "wav_sink.h"

#include "failure.h"
#include "quoted_text.h"
#include "wav_header.h"

namespace cda_play {

using cda_platform::fail;

wav_sink::wav_sink(std::string path, const track_tags &tags, std::optional<uint64_t> known_bytes)
    : path_(std::move(path)), info_chunk_(wav_tag_chunks(tags)), known_bytes_(known_bytes)
{
}

bool wav_sink::open(std::string *error)
{
    if (!file_.open(path_, error))
        return false;
    if (!file_.rewritable())
        return true;
    // Zero bytes of exactly the final header's size, so the samples land behind it and finish()
    // can rewrite from offset 0 without touching them.
    std::vector<uint8_t> placeholder(WAV_HEADER_BYTES + info_chunk_.size());
    return file_.write(placeholder.data(), placeholder.size(), error);
}

uint64_t wav_sink::max_data_bytes() const
{
    return WAV_MAX_DATA_BYTES - info_chunk_.size();
}

std::vector<uint8_t> wav_sink::header(const audio_format &format, uint64_t data_bytes) const
{
    return wav_header(static_cast<uint16_t>(format.channels),
                      static_cast<uint32_t>(format.sample_rate), static_cast<uint32_t>(data_bytes),
                      info_chunk_);
}

bool wav_sink::write_header(const audio_format &format, std::string *error)
{
    header_written_ = true;
    if (file_.rewritable())
        return true;
    announced_bytes_ = known_bytes_.value_or(max_data_bytes());
    // Capped so that the cast to 32 bits in header() loses nothing.
    if (announced_bytes_ > max_data_bytes())
        announced_bytes_ = max_data_bytes();
    auto bytes = header(format, announced_bytes_);
    return file_.write(bytes.data(), bytes.size(), error);
}

bool wav_sink::write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                             std::string *error)
{
    // Counted before the write, so a run that would cross the limit is refused whole.
    written_ += bytes;
    if (written_ > max_data_bytes())
        return fail(error, cda_platform::quoted_text(path_) +
                               " would outgrow the 4 GiB a WAV file can hold");
    if (!header_written_ && !write_header(format, error))
        return false;
    return file_.write(samples, bytes, error);
}

bool wav_sink::finish(uint64_t decoded_bytes, const audio_format &format, std::string *error)
{
    // Reached without a header where no samples came: a pipe still gets one.
    if (!header_written_ && !write_header(format, error))
        return false;
    if (file_.rewritable()) {
        auto bytes = header(format, decoded_bytes);
        return file_.rewrite(0, bytes.data(), bytes.size(), error);
    }
    // Without a known size the announced maximum is expected to differ, so only a known one is
    // checked.
    if (known_bytes_ && announced_bytes_ != decoded_bytes)
        return fail(error, "the WAV header on " + output_name(path_) + " announced " +
                               std::to_string(announced_bytes_) +
                               " bytes of audio, the decoder gave " +
                               std::to_string(decoded_bytes));
    return true;
}

}  // namespace cda_play
