// The WAV file a track is decoded into. Where the file can be rewritten, its header is
// written at the end with the sizes decoded; where it cannot (a pipe, a device), before the
// first samples with the sizes announced beforehand: exact where they are known (the
// pass-through decoder gives the module's bytes), else the largest a WAV file holds, which
// readers of a stream take as "to the end".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "output_file.h"
#include "wav_header.h"

namespace cda_play {

struct wav_format {
    int channels = 0;
    int sample_rate = 0;
};

class wav_writer {
public:
    // `info`: the track's names, into the header.
    bool open(const std::string &path, const wav_info &info, std::string *error);
    // Before anything else is written: where the file can be rewritten, holds the header's
    // place.
    bool start(std::string *error);
    bool is_open() const { return file_.is_open(); }
    output_file &file() { return file_; }
    // The most audio the file holds beside its header.
    uint64_t max_data_bytes() const { return WAV_MAX_DATA_BYTES - info_chunk_.size(); }

    // Writes decoded samples, the header first where the file cannot be rewritten.
    // `known_bytes` is the data the whole track will give, where that is known beforehand.
    bool write(const void *samples, size_t size, const wav_format &format,
               std::optional<uint64_t> known_bytes, std::string *error);
    // The header's final word once `decoded_bytes` were decoded: rewritten, or, where it
    // was announced exactly, checked against them.
    bool finish(uint64_t decoded_bytes, const wav_format &format,
                std::optional<uint64_t> known_bytes, std::string *error);

private:
    std::vector<uint8_t> header(const wav_format &format, uint64_t data_bytes) const;
    bool write_header(const wav_format &format, std::optional<uint64_t> known_bytes,
                      std::string *error);

    output_file file_;
    std::string path_;
    std::vector<uint8_t> info_chunk_;
    bool header_written_ = false;
    // The data size the header of a file that cannot be rewritten announced.
    uint64_t announced_bytes_ = 0;
    bool announced_exact_ = false;
};

}  // namespace cda_play
