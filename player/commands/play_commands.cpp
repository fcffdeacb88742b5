// Playing: one track file, or every audio track of a drive.
#include <memory>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "commands.h"
#include "device_layer.h"
#include "drives.h"
#include "job_options.h"
#include "outputs_apart.h"
#include "sinks.h"
#include "sound_sink.h"
#include "stop.h"
#include "terminal_io.h"
#include "track_player.h"
#include "track_tags.h"

namespace cda_play {

namespace {

// The sound output a play goes to; none where the audio is written or discarded.
std::string sound_device(const play_options &o)
{
    if (!SOUND_OUTPUT_BUILT || o.null_output || !o.wav_path.empty() || !o.raw_path.empty() ||
        o.info)
        return "";
    return o.device.empty() ? DEFAULT_SOUND_DEVICE : o.device;
}

// Keys and a status line where the play is heard and both standard input and the error
// stream are terminals, taken while the play is the terminal's foreground job; the
// terminal is set back by run() on every way out, and before a stop (Ctrl-Z).
bool takes_keys(const play_options &o, std::FILE *err)
{
    if (sound_device(o).empty() || !is_terminal(stdin) || !is_terminal(err))
        return false;
    watch_job_control();
    return true;
}

}  // namespace

int failed_play_status()
{
    return stop_signal() ? EXIT_SIGNAL_BASE + stop_signal() : EXIT_FAILURE_RUNTIME;
}

// Data tracks are skipped; the first track that fails ends the play.
int play_disc(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error))
        return runtime_failure(err, error);
    std::vector<disc_track> audio;
    for (const disc_track &t : disc.tracks)
        if (!t.data)
            audio.push_back(t);
    if (audio.empty())
        return runtime_failure(err, std::string("the disc in ") + disc.letter +
                                        ": has no audio track: nothing to play");
    bool keys = takes_keys(o, err);
    // One sound output for the whole disc: no silence between its tracks.
    std::unique_ptr<sink> device;
    if (!sound_device(o).empty())
        device = make_sound_sink(sound_device(o));
    // Numbered as the disc numbers them, of the disc's last number.
    const std::string of = " of " + std::to_string(disc.tracks.back().number);
    for (size_t i = 0; i < audio.size();) {
        track_job job;
        job.track_file = track_file_name(disc.letter, audio[i].number);
        job.on_drive = true;
        job.track = audio[i];
        job.outputs.sound_device = sound_device(o);
        job.outputs.tags = tags_of_track(disc, audio[i].number);
        job.keys = keys;
        job.quiet = o.quiet;
        job.device = device.get();
        job.last = i + 1 == audio.size();
        job.status_label = "track " + std::to_string(audio[i].number) + of;
        job.progress_label = job.status_label;
        apply_play_options(o, &job);
        track_end ended = track_end::done;
        if (!play_track(job, out, err, &error, &ended)) {
            runtime_failure(err, error);
            return failed_play_status();
        }
        if (ended == track_end::quit)
            break;
        if (ended == track_end::previous)
            i = i > 0 ? i - 1 : 0;
        else
            ++i;
    }
    return EXIT_OK;
}

int play_one(const play_options &o, std::FILE *out, std::FILE *err)
{
    track_job job;
    std::string error;
    if (!find_track(o.track_or_drive, &job.on_drive, &job.track, &error))
        return runtime_failure(err, error);
    job.track_file = o.track_or_drive;
    if (job.on_drive) {
        disc_contents disc;
        if (read_disc(o.track_or_drive[0], &disc, nullptr)) {
            job.outputs.tags = tags_of_track(disc, job.track.number);
            if (names_flac(o.wav_path))
                add_disc_ids(disc, &job.outputs.tags);
        }
    }
    job.info = o.info;
    job.seek = o.seek;
    job.seek_us = o.seek_us;
    job.outputs.wav_path = o.wav_path;
    job.outputs.raw_path = o.raw_path;
    job.outputs.sound_device = sound_device(o);
    job.keys = takes_keys(o, err);
    job.quiet = o.quiet;
    job.status_label = "track " + std::to_string(job.track.number);
    apply_play_options(o, &job);
    std::vector<unreadable_span> unreadable;
    job.unreadable = &unreadable;
    std::vector<std::string> outputs;
    for (const std::string *path : {&o.wav_path, &o.raw_path})
        if (!path->empty())
            outputs.push_back(*path);
    if (job.on_drive && !outputs_apart(o.track_or_drive[0], outputs, &error))
        return runtime_failure(err, error);
    if (!play_track(job, out, err, &error)) {
        runtime_failure(err, error);
        return failed_play_status();
    }
    // Files with silence in place of what could not be read.
    return unreadable.empty() || outputs.empty() ? EXIT_OK : EXIT_UNREADABLE_SKIPPED;
}

}  // namespace cda_play
