// The WAV file a track is decoded into. Where the file can be rewritten, its header is
// written at the end with the sizes decoded; where it cannot (a pipe, a device), before the
// first samples with the sizes announced beforehand: exact where they are known (the
// pass-through decoder gives the module's bytes), else the largest a WAV file holds, which
// readers of a stream take as "to the end".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output_file.h"
#include "sink.h"
#include "track_tags.h"

namespace cda_play {

class wav_sink : public sink {
public:
    // `tags` go into the header; `known_bytes` is the data the whole track will give,
    // where that is known beforehand.
    wav_sink(std::string path, const track_tags &tags, std::optional<uint64_t> known_bytes);
    // Opens the file and, where it can be rewritten, holds the header's place.
    bool open(std::string *error);

    bool write_samples(const int16_t *samples, size_t bytes, const audio_format &format,
                       std::string *error) override;
    // The header's final word: rewritten, or, where it was announced exactly, checked
    // against what was decoded.
    bool finish(uint64_t decoded_bytes, const audio_format &format, std::string *error) override;
    bool close(std::string *error) override { return file_.close(error); }
    bool publish(std::string *error) override { return file_.publish(error); }

private:
    // The most audio the file holds beside its header.
    uint64_t max_data_bytes() const;
    std::vector<uint8_t> header(const audio_format &format, uint64_t data_bytes) const;
    bool write_header(const audio_format &format, std::string *error);

    output_file file_;
    std::string path_;
    std::vector<uint8_t> info_chunk_;
    std::optional<uint64_t> known_bytes_;
    uint64_t written_ = 0;
    bool header_written_ = false;
    // The data size the header of a file that cannot be rewritten announced.
    uint64_t announced_bytes_ = 0;
};

}  // namespace cda_play
