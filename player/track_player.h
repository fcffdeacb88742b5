// One track played through the module into the outputs asked for, as the host plays it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "drives.h"
#include "wav_header.h"

namespace cda_play {

struct track_job {
    std::string track_file;
    bool on_drive = false;  // the name is a track of a mounted drive, `track` below
    disc_track track;
    bool info = false;
    bool seek = false;
    int64_t seek_us = 0;
    std::string wav_path;
    std::string raw_path;
    // The sound output played to, where the track is played rather than written.
    std::string sound_device;
    std::string progress_label;  // before the time on the progress bar, such as "track 2"
    // Played on a terminal that takes keys: a status line instead of the progress bar.
    bool keys = false;
    std::string status_label;  // "track 2 of 7"
    wav_info names;  // of the track, for --info and the WAV file
};

// How a track's play ended: at its end, or by a key.
enum class track_end { done, next, previous, quit };

// --info goes to `out`; the progress bar (when `err` is a terminal) and the summary line
// to `err`. False with a one-line reason in *error.
bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error,
                track_end *ended = nullptr);

// The status line: `label`, the track's names and `rest` (the times, the decoder), in at
// most columns - 1 columns, since a line that reaches the last column may wrap and \r then
// goes back to its second row only. The names are cut short with "…" where the line is too
// long, and left out where not even a character of them fits; where `columns` is 0 (not
// known), nothing is cut. All three are shown as they are: escape them first.
std::string status_line(const std::string &label, const std::string &names, const std::string &rest,
                        int columns);

// The name of the decoder the host picks for a track's stream, opening it as the host
// does; "none" where it has none.
bool track_codec(const std::string &track_file, std::string *codec, std::string *error);

}  // namespace cda_play
