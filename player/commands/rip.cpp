// --rip-all: every audio track of a drive into DIR/trackNN.wav (or .flac), DIR/disc.cue and
// DIR/rip.log.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cd_da.h"

#include "commands.h"
#include "disc_id.h"
#include "disc_sheet.h"
#include "drives.h"
#include "failure.h"
#include "files.h"
#include "job_options.h"
#include "output_file.h"
#include "outputs_apart.h"
#include "quoted_text.h"
#include "rip_log.h"
#include "sinks.h"
#include "stop.h"
#include "track_player.h"
#include "track_tags.h"
#include "verify.h"

namespace cda_play {

namespace {

std::string join(const std::string &dir, const std::string &name)
{
    char last = dir.empty() ? 0 : dir.back();
    return last == '/' || last == '\\' ? dir + name : dir + path_separator() + name;
}

// Written as the rips are written (output_file.h).
bool write_rip_file(const std::string &path, const std::string &text, std::string *error)
{
    output_file file;
    return file.open(path, error) && file.write(text.data(), text.size(), error) &&
           file.close(error) && file.publish(error);
}

const char *rip_extension(const play_options &o)
{
    return o.flac ? ".flac" : ".wav";
}

// "D: serving SOURCE", as --drive or the environment named it.
std::string drive_description(const play_options &o, char letter)
{
    std::string source;
    for (const drive_option &d : o.drives)
        if (d.letter == letter)
            source = d.source;
    if (source.empty()) {
        const char *named = std::getenv((std::string("CDA_DRIVE_") + letter).c_str());
        source = named ? named : "";
    }
    std::string drive = std::string(1, letter) + ":";
    return source.empty() ? drive : drive + " serving " + source;
}

// Every audio track's files, in the order the tracks are ripped.
std::vector<std::string> rip_files(const play_options &o, const disc_contents &disc)
{
    std::vector<std::string> files;
    for (const disc_track &t : disc.tracks) {
        if (t.data)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "track%02d", t.number);
        files.push_back(join(o.rip_all_dir, std::string(name) + rip_extension(o)));
        if (o.raw_files)
            files.push_back(join(o.rip_all_dir, std::string(name) + ".raw"));
    }
    return files;
}

// DIR and the folders it lies in, made where missing: false, with the reason, where not.
bool make_rip_directory(const std::string &dir, std::string *error)
{
    int made = make_directories(dir);
    if (made == ENOTDIR && identify_file(dir).exists)
        return cda_platform::fail(error, "cannot rip into " + cda_platform::quoted_text(dir) +
                                             ": it is a file, not a directory");
    if (made != 0)
        return cda_platform::fail(error, "cannot make the directory " +
                                             cda_platform::quoted_text(dir) + ": " +
                                             system_error_text(made));
    return true;
}

struct rip_count {
    int ripped = 0;
    int interrupted = 0;  // the track a stop signal ended the rip at
    std::string failed;  // the tracks that failed, "2, 5"
    std::vector<track_log> log;
    std::string unreadable;  // the spans written as silence, "2 00:04.00-00:05.00"
};

std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One track ripped, plain or tested and copied, its figures into *entry.
bool rip_track(const play_options &o, const track_job &job, track_log *entry, std::FILE *out,
               std::FILE *err, std::string *error)
{
    packet_record record;
    bool ok;
    if (o.verify) {
        verify_result verified;
        ok = test_and_copy(job, VERIFY_RETRIES, &record, &verified, out, err, error);
        entry->tested = true;
        entry->test_crc = verified.test_crc;
        entry->retries = verified.retries;
        entry->reread = verified.reread;
    } else {
        track_job plain = job;
        plain.outputs.record = &record;
        ok = play_track(plain, out, err, error);
    }
    entry->read = ok || !record.packets.empty();
    entry->delivered = static_cast<uint32_t>(record.bytes / SECTOR_BYTES);
    entry->crc = record.crc;
    return ok;
}

// The tracks ripped one after the other: the ones that fail are reported and the others
// go on, until a stop signal.
rip_count rip_tracks(const play_options &o, const disc_contents &disc,
                     const std::vector<std::string> &files, std::FILE *out, std::FILE *err)
{
    rip_count count;
    size_t file = 0;
    for (const disc_track &t : disc.tracks) {
        if (t.data) {
            if (!o.quiet)
                print_line(err, "track " + std::to_string(t.number) + " of " + disc.letter +
                                    ": is a data track: skipped");
            continue;
        }
        track_job job;
        job.track_file = track_file_name(disc.letter, t.number);
        job.on_drive = true;
        job.track = t;
        job.outputs.tags = tags_of_track(disc, t.number);
        job.outputs.wav_path = files[file++];
        if (names_flac(job.outputs.wav_path))
            add_disc_ids(disc, &job.outputs.tags);
        if (o.raw_files)
            job.outputs.raw_path = files[file++];
        job.progress_label = "track " + std::to_string(t.number);
        job.quiet = o.quiet;
        apply_play_options(o, &job);
        std::vector<unreadable_span> unreadable;
        job.unreadable = &unreadable;
        if (stop_signal()) {
            count.interrupted = t.number;
            break;
        }
        track_log entry;
        entry.number = t.number;
        entry.sectors = t.sectors;
        entry.file = base_name(job.outputs.wav_path);
        std::string error;
        bool ripped = rip_track(o, job, &entry, out, err, &error);
        for (const unreadable_span &span : unreadable)
            entry.unreadable.emplace_back(span.first, span.end - span.first);
        if (!ripped && !stop_signal())
            entry.failure = error;
        count.log.push_back(entry);
        if (ripped) {
            ++count.ripped;
            for (const unreadable_span &span : unreadable)
                count.unreadable += (count.unreadable.empty() ? "" : ", ") + std::string("track ") +
                                    std::to_string(t.number) + " " + span_text(span);
            continue;
        }
        print_line(err, "cda-play: track " + std::to_string(t.number) + " of " + disc.letter +
                            ": " + error);
        if (stop_signal()) {
            count.log.back().failure = "interrupted";
            count.interrupted = t.number;
            break;
        }
        count.failed += (count.failed.empty() ? "" : ", ") + std::to_string(t.number);
    }
    return count;
}

// DIR/disc.cue, unless it is a file the disc is read from; a failure to write it fails
// the rip.
void write_sheet(const play_options &o, const disc_contents &disc, rip_count *count, std::FILE *err)
{
    std::string sheet = join(o.rip_all_dir, "disc.cue"), error;
    if (!outputs_apart(disc.letter, {sheet}, &error)) {
        print_line(err, "cda-play: disc.cue not written: " + error);
        return;
    }
    // The tracks' files hold de-emphasised samples with --deemphasis: no longer flagged so.
    disc_contents ripped = disc;
    if (o.deemphasis)
        for (disc_track &t : ripped.tracks)
            t.flags &= static_cast<uint8_t>(~cda_platform::TOC_PRE_EMPHASIS);
    std::vector<std::string> notes;
    std::string text = disc_sheet(ripped, rip_extension(o), &notes);
    for (const std::string &note : notes)
        print_line(err, "cda-play: " + note);
    if (!write_rip_file(sheet, text, &error))
        count->failed = "disc.cue (" + error + ")";
}

// DIR/rip.log, unless it is a file the disc is read from: false where it could not be
// written.
bool write_log(const play_options &o, const disc_contents &disc, const rip_count &count,
               const std::string &summary, std::FILE *err)
{
    std::string log = join(o.rip_all_dir, "rip.log"), error;
    if (!outputs_apart(disc.letter, {log}, &error)) {
        print_line(err, "cda-play: rip.log not written: " + error);
        return true;
    }
    const char *status = count.interrupted ? "interrupted" : count.failed.empty() ? "ok" : "failed";
    if (write_rip_file(
            log, rip_log_text(disc, drive_description(o, disc.letter), count.log, summary, status),
            &error))
        return true;
    print_line(err, "cda-play: rip.log not written: " + error);
    return false;
}

}  // namespace

int rip_all(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error))
        return runtime_failure(err, error);
    int audio = 0, data = 0;
    for (const disc_track &t : disc.tracks)
        (t.data ? data : audio)++;
    std::string data_tracks = std::to_string(data) + " data track" + (data > 1 ? "s" : "");
    if (audio == 0)
        return runtime_failure(err,
                               std::string("the disc in ") + disc.letter + ": has no audio track" +
                                   (data ? " (" + data_tracks + ")" : "") + ": nothing to rip");
    // Every track's files are checked before the first is written.
    std::vector<std::string> files = rip_files(o, disc);
    if (!outputs_apart(disc.letter, files, &error))
        return runtime_failure(err, error);
    if (!make_rip_directory(o.rip_all_dir, &error))
        return runtime_failure(err, error);
    std::string note = disc_id_note(disc);
    if (!note.empty())
        print_line(err, "cda-play: " + note);
    rip_count count = rip_tracks(o, disc, files, out, err);
    // Only a whole disc makes a sheet.
    if (count.failed.empty() && !count.interrupted)
        write_sheet(o, disc, &count, err);
    std::string summary =
        "ripped " + std::to_string(count.ripped) + " of " + std::to_string(audio) +
        " audio tracks of " + disc.letter + ": into " + o.rip_all_dir +
        (count.failed.empty() ? "" : "; failed: " + count.failed) +
        (count.unreadable.empty() ? ""
                                  : "; unreadable, silence in its place: " + count.unreadable) +
        (count.interrupted ? "; interrupted: " + std::to_string(count.interrupted) : "") +
        (data ? "; skipped " + data_tracks : "");
    bool log_failed = !write_log(o, disc, count, summary, err);
    // Quiet, the line still goes out where it is the one to tell of a failure (disc.cue's).
    if (!o.quiet || !count.failed.empty() || count.interrupted)
        print_line(err, summary);
    if (stop_signal())
        return EXIT_SIGNAL_BASE + stop_signal();
    if (!count.failed.empty() || log_failed)
        return EXIT_FAILURE_RUNTIME;
    return count.unreadable.empty() ? EXIT_OK : EXIT_UNREADABLE_SKIPPED;
}

}  // namespace cda_play
