// The FLAC file a track is encoded into (libFLAC), its names as Vorbis comments. Where the
// file can be rewritten, libFLAC completes STREAMINFO at the end (the sample count, the
// MD5 of the audio); where it cannot (a pipe, a device), STREAMINFO goes out first with the
// sample count announced, exact where it is known, and no MD5, as a stream is written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sink.h"
#include "track_tags.h"

namespace cda_play {

// Whether this build writes FLAC (Windows builds do not).
bool flac_supported();

// A FLAC sink for `path`: false, with the reason, where it cannot be opened. The first one
// opened loads libFLAC; where that is missing or lacks a function, none opens.
bool open_flac_sink(const std::string &path, const track_tags &tags,
                    std::optional<uint64_t> known_bytes, std::unique_ptr<sink> *made,
                    std::string *error);

// The Vorbis comments of a track's names, "NAME=value" each: TITLE, ARTIST, ALBUM,
// ALBUMARTIST, COMPOSER, TRACKNUMBER, TRACKTOTAL, DISCID, MUSICBRAINZ_DISCID, ISRC, GENRE,
// DATE, and PRE_EMPHASIS=1 where the track is flagged.
std::vector<std::string> vorbis_comments(const track_tags &tags);

}  // namespace cda_play
