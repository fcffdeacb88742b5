/*
 * Carries one invocation of the command from its arguments to its exit status. run() parses the
 * options, mounts the drives and starts the host, then hands over to a listing, a rip of a disc, a
 * play of a disc or a play of one track. The last three describe each track in a track_job for
 * play_track() and turn its result into messages on `err` and a status. They also ask
 * stop_signal(), so that an interrupted run ends with a status made from the signal. run() sets
 * the terminal back after each mode, so a mode may return early.
 */
#include "play.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "device_layer.h"
#include "disc_list.h"
#include "disc_sheet.h"
#include "drives.h"
#include "files.h"
#include "module.h"
#include "options.h"
#include "output_file.h"
#include "quoted_text.h"
#include "sound_output.h"
#include "stop.h"
#include "terminal_io.h"
#include "track_player.h"

namespace cda_play {

namespace {

// The names the disc's image gives track `number`, a WAV file's tags as players read them:
// the disc's title is the album, its performer the track's where the track has none;
// control bytes escaped.
wav_info track_names(const cda_platform::disc_text &text, int number)
{
    // A disc without text gives no names at all, not even the track's number.
    if (text.empty())
        return {};
    wav_info names;
    // Null where the text has no entry for this track; the disc's own names are still used then.
    const cda_platform::track_text *track = text.track(number);
    if (track) {
        names.title = track->title;
        names.performer = track->performer;
        names.isrc = track->isrc;
    }
    if (names.performer.empty())
        names.performer = text.disc.performer;
    names.album = text.disc.title;
    names.track = std::to_string(number);
    names.genre = text.genre;
    names.date = text.date;
    // A player shows the tags on a terminal too.
    for (std::string *name :
         {&names.title, &names.performer, &names.album, &names.isrc, &names.genre, &names.date})
        *name = cda_platform::escape_controls(*name);
    return names;
}

std::string join(const std::string &dir, const std::string &name)
{
    // back() must not be called on an empty string, hence the test. Either slash counts as an
    // ending, so "out/" and "out" both give one separator before the name.
    char last = dir.empty() ? 0 : dir.back();
    return last == '/' || last == '\\' ? dir + name : dir + path_separator() + name;
}

// One line on `err`, its control bytes escaped.
void say(std::FILE *err, const std::string &line)
{
    std::fprintf(err, "%s\n", cda_platform::escape_controls(line).c_str());
}

// Returns the status as well as printing, so a caller can report and leave in one statement.
int failure(std::FILE *err, const std::string &error)
{
    say(err, "cda-play: " + error);
    return EXIT_FAILURE_RUNTIME;
}

// Every audio track of a drive into DIR/trackNN.wav: the ones that fail are reported and
// the others go on.
int rip_all(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error))
        return failure(err, error);
    std::vector<std::string> files;  // every track's, checked before the first is written
    int audio = 0, data = 0;
    for (const disc_track &t : disc.tracks) {
        (t.data ? data : audio)++;
        char name[16];
        std::snprintf(name, sizeof name, "track%02d", t.number);
        if (t.data)
            continue;
        // The order matters: the loop that rips takes these paths back one by one. With raw files,
        // tracks 1 and 2 give track01.wav, track01.raw, track02.wav, track02.raw.
        files.push_back(join(o.rip_all_dir, std::string(name) + ".wav"));
        if (o.raw_files)
            files.push_back(join(o.rip_all_dir, std::string(name) + ".raw"));
    }
    std::string data_tracks = std::to_string(data) + " data track" + (data > 1 ? "s" : "");
    if (audio == 0)
        return failure(err, std::string("the disc in ") + disc.letter + ": has no audio track" +
                                (data ? " (" + data_tracks + ")" : "") + ": nothing to rip");
    // Tested before the directory is made, so a refused rip leaves no new directory behind.
    if (!outputs_apart(disc.letter, files, &error))
        return failure(err, error);
    // The sheet of the rips, unless it is the one the disc is read from.
    std::string sheet = join(o.rip_all_dir, "disc.cue"), sheet_apart;
    // A clash here does not end the rip: the tracks are still written, and the reason is kept in
    // sheet_apart for the message at the end.
    bool write_sheet = outputs_apart(disc.letter, {sheet}, &sheet_apart);
    int made = make_directories(o.rip_all_dir);
    // ENOTDIR can also come from a parent of the path that is a file. The path itself does not
    // exist then, and the general message below is used.
    if (made == ENOTDIR && identify_file(o.rip_all_dir).exists)
        return failure(err, "cannot rip into " + cda_platform::quoted_text(o.rip_all_dir) +
                                ": it is a file, not a directory");
    if (made != 0)
        return failure(err, "cannot make the directory " +
                                cda_platform::quoted_text(o.rip_all_dir) + ": " +
                                system_error_text(made));
    int ripped = 0, interrupted = 0;
    std::string failed;
    size_t file = 0;
    for (const disc_track &t : disc.tracks) {
        if (t.data) {
            say(err, "track " + std::to_string(t.number) + " of " + disc.letter +
                         ": is a data track: skipped");
            continue;
        }
        track_job job;
        job.track_file = track_file_name(disc.letter, t.number);
        job.on_drive = true;
        job.track = t;
        job.names = track_names(disc.text, t.number);
        // `file` advances only for audio tracks, by one or, with raw files, by two, in step with
        // how the list was filled.
        job.wav_path = files[file++];
        if (o.raw_files)
            job.raw_path = files[file++];
        job.progress_label = "track " + std::to_string(t.number);
        // Catches a stop that came after the previous track had finished, before a new output is
        // begun.
        if (stop_signal()) {
            interrupted = t.number;
            break;
        }
        if (play_track(job, out, err, &error)) {
            ++ripped;
            continue;
        }
        say(err,
            "cda-play: track " + std::to_string(t.number) + " of " + disc.letter + ": " + error);
        // A track cut short by a stop also returns false. It is recorded as interrupted, not as
        // failed, and no further track is tried.
        if (stop_signal()) {
            interrupted = t.number;
            break;
        }
        // Builds a list for the summary: failures of tracks 3 and 7 give "3, 7".
        failed += (failed.empty() ? "" : ", ") + std::to_string(t.number);
    }
    // Only a whole disc makes a sheet.
    if (failed.empty() && !interrupted) {
        // A sheet held back because of a clash is only reported and leaves the status alone, while
        // one that cannot be written goes into `failed` and makes the run fail.
        if (!write_sheet)
            say(err, "cda-play: disc.cue not written: " + sheet_apart);
        else if (!write_disc_sheet(sheet, disc, &error))
            failed = "disc.cue (" + error + ")";
    }
    // With track 3 of ten failing this reads "ripped 9 of 10 audio tracks of D: into out; failed:
    // 3". The total counts the tracks an interruption left untried too.
    say(err, "ripped " + std::to_string(ripped) + " of " + std::to_string(audio) +
                 " audio tracks of " + disc.letter + ": into " + o.rip_all_dir +
                 (failed.empty() ? "" : "; failed: " + failed) +
                 (interrupted ? "; interrupted: " + std::to_string(interrupted) : "") +
                 (data ? "; skipped " + data_tracks : ""));
    // Asked again rather than relying on `interrupted`, which stays 0 where the stop came during a
    // last track that still succeeded.
    if (stop_signal())
        return EXIT_SIGNAL_BASE + stop_signal();
    return failed.empty() ? EXIT_OK : EXIT_FAILURE_RUNTIME;
}

// The sound output a play goes to; none where the audio is written or discarded.
std::string sound_device(const play_options &o)
{
    // One of these options is enough to turn the sound off, even where a device is named.
    if (!SOUND_OUTPUT_BUILT || o.null_output || !o.wav_path.empty() || !o.raw_path.empty() ||
        o.info)
        return "";
    return o.device.empty() ? DEFAULT_SOUND_DEVICE : o.device;
}

// Keys and a status line where the play is heard and both standard input and the error
// stream are terminals; the terminal is set back by run() on every way out.
bool takes_keys(const play_options &o, std::FILE *err)
{
    // start_terminal_keys() stands last because it acts on the terminal: it runs only once the
    // other conditions hold.
    return !sound_device(o).empty() && is_terminal(stdin) && is_terminal(err) &&
           start_terminal_keys();
}

// Every audio track of a drive in order, as a CD player plays a disc; data tracks are
// skipped. The first track that fails ends the play.
int play_disc(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error))
        return failure(err, error);
    std::vector<disc_track> audio;
    for (const disc_track &t : disc.tracks)
        if (!t.data)
            audio.push_back(t);
    if (audio.empty())
        return failure(err, std::string("the disc in ") + disc.letter +
                                ": has no audio track: nothing to play");
    // Taken once for the whole disc, not per track.
    bool keys = takes_keys(o, err);
    // The step is missing on purpose: how the track ended decides at the foot of the loop where
    // `i` goes.
    for (size_t i = 0; i < audio.size();) {
        track_job job;
        job.track_file = track_file_name(disc.letter, audio[i].number);
        job.on_drive = true;
        job.track = audio[i];
        job.sound_device = sound_device(o);
        job.keys = keys;
        job.names = track_names(disc.text, audio[i].number);
        // Counts among the audio tracks, not by disc number: where track 1 is data and 2 to 11 are
        // audio, track 2 shows as "track 1 of 10".
        job.status_label = "track " + std::to_string(i + 1) + " of " + std::to_string(audio.size());
        job.progress_label = job.status_label;
        track_end ended = track_end::done;
        if (!play_track(job, out, err, &error, &ended)) {
            failure(err, error);
            // The status from failure() is dropped here, since a stop signal takes precedence over
            // a plain runtime failure.
            return stop_signal() ? EXIT_SIGNAL_BASE + stop_signal() : EXIT_FAILURE_RUNTIME;
        }
        if (ended == track_end::quit)
            break;
        // From the second track this goes back to the first; at the first, `i` stays 0 and the
        // track starts over.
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
    // Fills on_drive and the track, which the steps below depend on.
    if (!find_track(o.track_or_drive, &job.on_drive, &job.track, &error))
        return failure(err, error);
    job.track_file = o.track_or_drive;
    if (job.on_drive) {
        // For a track on a drive the first character is the drive's letter. Where no such drive is
        // found, empty text stands in and the job gets no names.
        auto drive = cda_platform::mounted(cda_platform::ascii_upper(o.track_or_drive[0]));
        job.names =
            track_names(drive ? drive->text() : cda_platform::disc_text{}, job.track.number);
    }
    job.info = o.info;
    job.seek = o.seek;
    job.seek_us = o.seek_us;
    job.wav_path = o.wav_path;
    job.raw_path = o.raw_path;
    job.sound_device = sound_device(o);
    // The returns below may leave the keys on; run() undoes that.
    job.keys = takes_keys(o, err);
    job.status_label = "track " + std::to_string(job.track.number);
    std::vector<std::string> outputs;
    for (const std::string *path : {&o.wav_path, &o.raw_path})
        if (!path->empty())
            outputs.push_back(*path);
    // Only a track on a drive has a disc that the outputs could collide with.
    if (job.on_drive && !outputs_apart(o.track_or_drive[0], outputs, &error))
        return failure(err, error);
    if (!play_track(job, out, err, &error)) {
        failure(err, error);
        return stop_signal() ? EXIT_SIGNAL_BASE + stop_signal() : EXIT_FAILURE_RUNTIME;
    }
    return EXIT_OK;
}

}  // namespace

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    play_options options;
    std::string error;
    parse_result parsed = parse_options(argc, argv, &options, &error);
    // Turned into a usage error here, so that the switch prints the same hint and gives the same
    // status as for a mistake the parser finds.
    if (parsed == parse_result::run && !options.wav_path.empty() && !options.raw_path.empty() &&
        same_file(options.wav_path, options.raw_path)) {
        error = "--out and --raw name the same file";
        parsed = parse_result::usage_error;
    }
    switch (parsed) {
    case parse_result::help:
    case parse_result::version:
        // Help and version end here, before a drive is mounted or the host started.
        return write_text(out, parsed == parse_result::help ? USAGE : VERSION, &error)
                   ? EXIT_OK
                   : failure(err, error);
    case parse_result::usage_error:
        say(err, "cda-play: " + error);
        std::fputs("Try 'cda-play --help' for more information.\n", err);
        return EXIT_USAGE;
    case parse_result::run:
        break;
    }
    // Must come before the work starts, so that the later stop_signal() tests see only stops that
    // arrive from here on.
    clear_stop();
    std::string module = options.plugin_path.empty() ? default_module_path() : options.plugin_path;
    std::vector<std::string> notes;
    bool mounted = mount_drives(options.drives, &error, &notes);
    // Printed before the result is tested, so the notes appear even where mounting failed.
    for (const std::string &note : notes)
        say(err, "cda-play: " + note);
    // The host is not started after a failed mount, so `error` still holds the mount's reason.
    if (!mounted || !start_host(module, &error))
        return failure(err, error);
    int status;
    // The order settles which mode wins where several are set: the listing, then the rip, then the
    // whole disc.
    if (options.list)
        status =
            list_disc(options.drive, options.json, out, &error) ? EXIT_OK : failure(err, error);
    else if (!options.rip_all_dir.empty())
        status = rip_all(options, out, err);
    else if (options.whole_disc)
        status = play_disc(options, out, err);
    else
        status = play_one(options, out, err);
    restore_terminal();
    // Buffered output may fail only now, for example on a full disk. An earlier failure or signal
    // status is kept: only a success is turned into a failure.
    if (std::fflush(out) != 0 && status == EXIT_OK)
        status = failure(err, "cannot write to standard output: " + system_error_text(errno));
    return status;
}

}  // namespace cda_play
