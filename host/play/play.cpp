/*
 * Runs the whole program from command line to exit status. run() parses the options, mounts the
 * drives, starts the host on the module, and then hands over to list_disc(), rip_all() or
 * play_one(). The last two describe each track as a track_job and pass it to play_track(). Errors
 * travel up as text and are printed here on err, while a recorded stop signal decides the exit
 * status of an interrupted job.
 */
#include "play.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "disc_list.h"
#include "drives.h"
#include "module.h"
#include "options.h"
#include "system.h"
#include "track_player.h"

namespace cda_play {

namespace {

std::string join(const std::string &dir, const std::string &name)
{
    // An empty dir would yield a path that starts at the root; run() calls rip_all() only when
    // rip_all_dir is set.
    char last = dir.empty() ? 0 : dir.back();
    return last == '/' || last == '\\' ? dir + name : dir + path_separator() + name;
}

// Every audio track of a drive into DIR/trackNN.wav: the ones that fail are reported and
// the others go on.
int rip_all(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error)) {
        std::fprintf(err, "cda-play: %s\n", error.c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    int made = make_directory(o.rip_all_dir);
    if (made != 0 && made != EEXIST) {
        std::fprintf(err, "cda-play: cannot make the directory '%s': %s\n", o.rip_all_dir.c_str(),
                     system_error_text(made).c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    int audio = 0, ripped = 0, data = 0;
    std::string failed;
    for (const disc_track &t : disc.tracks) {
        // A stop during a track makes the loop end here instead of trying the remaining tracks,
        // which are then not counted in the summary.
        if (stop_signal())
            break;
        char name[16];
        std::snprintf(name, sizeof name, "track%02d", t.number);
        if (t.data) {
            ++data;
            std::fprintf(err, "track %d of %c: is a data track: skipped\n", t.number, disc.letter);
            continue;
        }
        ++audio;
        track_job job;
        job.track_file = track_file_name(disc.letter, t.number);
        job.on_drive = true;
        job.track = t;
        job.wav_path = join(o.rip_all_dir, std::string(name) + ".wav");
        if (o.raw_files)
            job.raw_path = join(o.rip_all_dir, std::string(name) + ".raw");
        if (play_track(job, out, err, &error)) {
            ++ripped;
        } else {
            std::fprintf(err, "cda-play: track %d of %c: %s\n", t.number, disc.letter,
                         error.c_str());
            // Builds a list such as "3, 7". It also decides the exit status: one failed track is
            // enough for a failure, but skipped data tracks are not.
            failed += (failed.empty() ? "" : ", ") + std::to_string(t.number);
        }
    }
    std::string skipped =
        data ? "; skipped " + std::to_string(data) + " data track" + (data > 1 ? "s" : "") : "";
    std::fprintf(err, "ripped %d of %d audio tracks of %c: into %s%s%s\n", ripped, audio,
                 disc.letter, o.rip_all_dir.c_str(),
                 failed.empty() ? "" : ("; failed: " + failed).c_str(), skipped.c_str());
    // Looked at before the failures, so an interrupted rip reports the signal even if tracks
    // failed too.
    if (stop_signal())
        return EXIT_SIGNAL_BASE + stop_signal();
    return failed.empty() ? EXIT_OK : EXIT_FAILURE_RUNTIME;
}

int play_one(const play_options &o, std::FILE *out, std::FILE *err)
{
    track_job job;
    std::string error;
    // Settles before any output is opened whether the path is a drive's track, and fills in the
    // job's drive fields.
    if (!find_track(o.track_file, &job.on_drive, &job.track, &error)) {
        std::fprintf(err, "cda-play: %s\n", error.c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    job.track_file = o.track_file;
    job.info = o.info;
    job.seek = o.seek;
    job.seek_us = o.seek_us;
    job.wav_path = o.wav_path;
    job.raw_path = o.raw_path;
    if (!play_track(job, out, err, &error)) {
        std::fprintf(err, "cda-play: %s\n", error.c_str());
        // The signal matters only when the track failed. One that finished before the stop took
        // effect still returns EXIT_OK.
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
    // parse_options() compared only the spelling. This also catches "a.wav" against "./a.wav", or
    // two links to one file, before either output is opened.
    if (parsed == parse_result::run && !options.wav_path.empty() && !options.raw_path.empty() &&
        same_file(options.wav_path, options.raw_path)) {
        error = "--out and --raw name the same file";
        parsed = parse_result::usage_error;
    }
    switch (parsed) {
    case parse_result::help:
        std::fputs(USAGE, out);
        return std::fflush(out) == 0 ? EXIT_OK : EXIT_FAILURE_RUNTIME;
    case parse_result::version:
        std::fputs(VERSION, out);
        return std::fflush(out) == 0 ? EXIT_OK : EXIT_FAILURE_RUNTIME;
    case parse_result::usage_error:
        std::fprintf(err, "cda-play: %s\nTry 'cda-play --help' for more information.\n",
                     error.c_str());
        return EXIT_USAGE;
    case parse_result::run:
        break;
    }
    // The flag belongs to the process: a stop left over from an earlier run() would end this one
    // at its first check.
    clear_stop();
    std::string module = options.plugin_path.empty() ? default_module_path() : options.plugin_path;
    std::vector<std::string> notes;
    bool mounted = mount_drives(options.drives, &error, &notes);
    // Printed before the result is looked at, so the notes appear even when mounting fails.
    for (const std::string &note : notes)
        std::fprintf(err, "cda-play: %s\n", note.c_str());
    // The host is started only after the drives are mounted, and error holds the reason of
    // whichever step failed.
    if (!mounted || !start_host(module, &error)) {
        std::fprintf(err, "cda-play: %s\n", error.c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    int status;
    if (options.list) {
        status =
            list_disc(options.drive, options.json, out, &error) ? EXIT_OK : EXIT_FAILURE_RUNTIME;
        if (status != EXIT_OK)
            std::fprintf(err, "cda-play: %s\n", error.c_str());
    } else if (!options.rip_all_dir.empty()) {
        status = rip_all(options, out, err);
    } else {
        status = play_one(options, out, err);
    }
    // Output to out is buffered, so a full disk may show up only at this flush. It turns success
    // into failure but leaves an earlier failure or signal status alone.
    if (std::fflush(out) != 0 && status == EXIT_OK)
        status = EXIT_FAILURE_RUNTIME;
    return status;
}

}  // namespace cda_play
