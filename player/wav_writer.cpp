/*
 * Writes a track's samples behind a header whose sizes may be known only at the end. The order is
 * open, start, any number of writes, then finish; open comes first because the chunk it builds
 * fixes the header's length. The first write, or finish where there was none, settles the header
 * once.
 */
#include "wav_writer.h"

#include "quoted_text.h"

namespace cda_play {

bool wav_writer::open(const std::string &path, const wav_info &info, std::string *error)
{
    path_ = path;
    info_chunk_ = wav_info_chunk(info);
    return file_.open(path, error);
}

bool wav_writer::start(std::string *error)
{
    if (file_.rewritable()) {
        std::vector<uint8_t> placeholder(WAV_HEADER_BYTES + info_chunk_.size());
        return file_.write(placeholder.data(), placeholder.size(), error);
    }
    return true;
}

std::vector<uint8_t> wav_writer::header(const wav_format &format, uint64_t data_bytes) const
{
    return wav_header(static_cast<uint16_t>(format.channels),
                      static_cast<uint32_t>(format.sample_rate), static_cast<uint32_t>(data_bytes),
                      info_chunk_);
}

bool wav_writer::write_header(const wav_format &format, std::optional<uint64_t> known_bytes,
                              std::string *error)
{
    // Set before the write, so a header that failed is not tried again, and set for a rewritable
    // file too, where start has already reserved the place.
    header_written_ = true;
    if (file_.rewritable())
        return true;
    announced_exact_ = known_bytes.has_value();
    announced_bytes_ = known_bytes.value_or(max_data_bytes());
    // Without the cap, the cast to 32 bits in header() would wrap and announce a small size.
    if (announced_bytes_ > max_data_bytes())
        announced_bytes_ = max_data_bytes();
    auto bytes = header(format, announced_bytes_);
    return file_.write(bytes.data(), bytes.size(), error);
}

bool wav_writer::write(const void *samples, size_t size, const wav_format &format,
                       std::optional<uint64_t> known_bytes, std::string *error)
{
    if (!header_written_ && !write_header(format, known_bytes, error))
        return false;
    return file_.write(samples, size, error);
}

bool wav_writer::finish(uint64_t decoded_bytes, const wav_format &format,
                        std::optional<uint64_t> known_bytes, std::string *error)
{
    // A track that gave no samples never came through write, so its header goes out here.
    if (!header_written_ && !write_header(format, known_bytes, error))
        return false;
    if (file_.rewritable()) {
        // As long as the placeholder, since both are sized by info_chunk_, so the samples behind
        // it stay untouched.
        auto bytes = header(format, decoded_bytes);
        return file_.rewrite(0, bytes.data(), bytes.size(), error);
    }
    if (announced_exact_ && announced_bytes_ != decoded_bytes) {
        *error = "the WAV header on " + output_name(path_) + " announced " +
                 std::to_string(announced_bytes_) + " bytes of audio, the decoder gave " +
                 std::to_string(decoded_bytes);
        return false;
    }
    return true;
}

}  // namespace cda_play
