// The functions and message tables of libFLAC that the FLAC sink uses, loaded with the
// library when the first FLAC file is opened (load_flac) rather than when cda-play starts:
// a listing, a play or a WAV rip never maps it, nor the libogg it brings. They are declared
// here in cda_play under the library's own names, so that in the sink's code they hide the
// library's declarations and its calls read as calls of the library itself.
#pragma once

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <string>

// Every function the sink calls, as X(name).
#define CDA_FLAC_FUNCTIONS(X)                                                                      \
    X(FLAC__stream_encoder_new)                                                                    \
    X(FLAC__stream_encoder_delete)                                                                 \
    X(FLAC__stream_encoder_set_channels)                                                           \
    X(FLAC__stream_encoder_set_bits_per_sample)                                                    \
    X(FLAC__stream_encoder_set_sample_rate)                                                        \
    X(FLAC__stream_encoder_set_compression_level)                                                  \
    X(FLAC__stream_encoder_set_total_samples_estimate)                                             \
    X(FLAC__stream_encoder_set_metadata)                                                           \
    X(FLAC__stream_encoder_init_stream)                                                            \
    X(FLAC__stream_encoder_process_interleaved)                                                    \
    X(FLAC__stream_encoder_finish)                                                                 \
    X(FLAC__stream_encoder_get_state)                                                              \
    X(FLAC__metadata_object_new)                                                                   \
    X(FLAC__metadata_object_delete)                                                                \
    X(FLAC__metadata_object_vorbiscomment_append_comment)

// Every table of text the sink reads, as X(name): arrays of strings, by a state's number.
#define CDA_FLAC_TABLES(X)                                                                         \
    X(FLAC__StreamEncoderStateString)                                                              \
    X(FLAC__StreamEncoderInitStatusString)

namespace cda_play {

// Loads the library and binds every function and table once for the process: false, with
// the reason each time, where it is missing or lacks one of them. Nothing else here may be
// used before it has succeeded.
bool load_flac(std::string *error);

#define CDA_FLAC_DECLARE(name) extern decltype(&::name) name;
CDA_FLAC_FUNCTIONS(CDA_FLAC_DECLARE)
#undef CDA_FLAC_DECLARE

// A table's first entry, so that `table[state]` reads as it does on the library's own.
#define CDA_FLAC_DECLARE_TABLE(name) extern const char *const *name;
CDA_FLAC_TABLES(CDA_FLAC_DECLARE_TABLE)
#undef CDA_FLAC_DECLARE_TABLE

}  // namespace cda_play
