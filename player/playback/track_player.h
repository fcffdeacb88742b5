// One track played through the module into the sinks asked for, as the host plays it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "disc.h"
#include "sink.h"
#include "sinks.h"
#include "unreadable.h"

namespace cda_play {

struct track_job {
    std::string track_file;
    bool on_drive = false;  // the name is a track of a mounted drive, `track` below
    disc_track track;
    bool info = false;
    bool seek = false;
    int64_t seek_us = 0;
    // Where it goes, and the track's names for --info, the WAV file and the status line.
    output_request outputs;
    std::string progress_label;  // before the time on the progress bar, such as "track 2"
    // Played on a terminal that takes keys: a status line instead of the progress bar,
    // both shown while the play owns the terminal (not while it is a background job).
    bool keys = false;
    std::string status_label;  // "track 2 of 7"
    bool quiet = false;  // no progress bar and no summary line: errors alone are said
    // A whole disc's sound output, kept from track to track so that the next one's first
    // sample follows this one's last; made by the sinks asked for where null.
    sink *device = nullptr;
    // Nothing follows this track (unless a key goes back): its end is played out.
    bool last = true;
    // Where set, the files are closed but not published: they go here for the caller to
    // publish once it knows they are right (or to drop, which leaves the targets as they were).
    std::vector<std::unique_ptr<sink>> *unpublished = nullptr;
    // A packet whose read fails is asked again this often; then what cannot be read is
    // played as silence (the play going on past it) or, without play_on_unreadable, the
    // play fails.
    int retries = 5;
    bool play_on_unreadable = true;
    std::vector<unreadable_span> *unreadable = nullptr;  // where given: the spans so played
    bool deemphasis = false;  // the track's pre-emphasis undone before the sinks (not DTS)
};

// How a track's play ended: at its end, or by a key.
enum class track_end { done, next, previous, quit };

// --info goes to `out`; the progress bar (when `err` is a terminal) and the summary line
// to `err`. False with a one-line reason in *error.
bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error,
                track_end *ended = nullptr);

// The name of the decoder the host picks for a track's stream, opening it as the host
// does; "none" where it has none.
bool track_codec(const std::string &track_file, std::string *codec, std::string *error);

}  // namespace cda_play
