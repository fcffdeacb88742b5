// The header of a RIFF WAVE file of 16-bit PCM samples: 44 bytes, and the track's names
// in an ID3 chunk before the data where it has any, so that a stream carries them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "track_tags.h"

namespace cda_play {

constexpr uint32_t WAV_HEADER_BYTES = 44;
// The largest data chunk a WAV file's 32-bit sizes can describe.
constexpr uint64_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFull - (WAV_HEADER_BYTES - 8);

// The chunk a WAV file carries its names in: 'id3 ', an ID3v2.4 tag with every name in
// UTF-8 (id3_tag.h). No LIST/INFO chunk: its text has no declared encoding (readers take
// UTF-8 as Latin-1), its ISRC is read as the file's "source", and where one is there
// ffmpeg's reader takes no ID3 tag. None where the disc names nothing of the track: the
// track's number alone makes no tag.
std::vector<uint8_t> wav_tag_chunks(const track_tags &tags);

// The header, `info_chunk` (the tag chunks) between the format and the data: data_bytes at most
// WAV_MAX_DATA_BYTES less the chunk's size.
std::vector<uint8_t> wav_header(uint16_t channels, uint32_t sample_rate, uint32_t data_bytes,
                                const std::vector<uint8_t> &info_chunk = {});

}  // namespace cda_play
