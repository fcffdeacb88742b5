// Which sinks a play gets, chosen once before the first packet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "packet_record.h"
#include "sink.h"
#include "track_tags.h"

namespace cda_play {

struct output_request {
    std::string wav_path;  // --out: a FLAC file where its name ends in .flac
    std::string raw_path;  // --raw
    std::string sound_device;  // where the track is heard rather than written
    track_tags tags;  // into the WAV or FLAC file
    // The audio bytes the WAV file will hold, where they are known before decoding.
    std::optional<uint64_t> known_wav_bytes;
    // Where the CRCs of the packets go (a rip's log, --verify): none where null. A play
    // with a record and no other output decodes nothing.
    packet_record *record = nullptr;
};

enum class sink_kind { wav_file, flac_file, raw_file, sound_device, discard, record };

// Whether --out's name asks for FLAC: it ends in ".flac", in any case.
bool names_flac(const std::string &path);

// A WAV (or FLAC) file, a raw file, or both; else the sound device where one is named; else,
// unless a record is all that is asked, the audio is decoded and discarded. The record last.
std::vector<sink_kind> sink_kinds(const output_request &request);

// The sinks of sink_kinds(), opened in that order: none, with the reason, where one fails.
bool open_sinks(const output_request &request, std::vector<std::unique_ptr<sink>> *sinks,
                std::string *error);

// Whether any of them takes the decoder's samples (all but a raw file and the record): where none
// does, nothing is decoded.
bool takes_samples(const std::vector<sink_kind> &kinds);

}  // namespace cda_play
