#include "options.h"

#include <cstdlib>
#include <cstring>

#include "ascii_case.h"
#include "failure.h"
#include "module_facts.h"
#include "quoted_text.h"
#include "sound_sink.h"

namespace cda_play {

const char USAGE[] =
    "Usage: cda-play [OPTION]... TRACKFILE\n"
    "       cda-play [OPTION]... DRIVE\n"
    "       cda-play [--drive L=SOURCE]... --list [--json] DRIVE\n"
    "       cda-play [--drive L=SOURCE]... --rip-all DIR [--raw-files] DRIVE\n"
    "Plays an audio-CD track through the CDA module (cda.plg) the way the host application\n"
    "does: loads the module, mounts the drives, opens TRACKFILE (a track of a mounted drive,\n"
    "such as 'D:\\Track02.cda') by probing, and decodes it with the decoder the host chooses.\n"
#ifdef _WIN32
    "This build writes files only: it plays no sound (give --out or --raw).\n"
#else
    "With neither --out nor --raw it plays the track to the sound output: ALSA's 'default'\n"
    "PCM (libasound2; on a PulseAudio or PipeWire desktop through libasound2-plugins).\n"
#endif
    "\n"
    "Options:\n"
    "  --drive L=SOURCE  mount SOURCE as drive L: a disc image (.cue/.bin, .toc, .nrg) or a\n"
    "                    CD device such as /dev/sr0; may be given once for each letter.\n"
    "                    Without it a drive comes from the environment: CDA_DRIVE_D=SOURCE\n"
    "                    serves SOURCE as D:.\n"
    "                    On Windows, SOURCE '\\\\.\\L:' is the system's own drive L:, which\n"
    "                    the module then reads itself (no drive image serves it).\n"
    "  --info            print what the module found, one 'key: value' a line (format,\n"
    "                    codec, channels, sample_rate, duration_us), and read no audio\n"
    "  --out FILE.wav    write the decoded audio as a 16-bit PCM WAV file, at the channel\n"
    "                    count and rate the decoder gives\n"
    "  --raw FILE        write the packets' bytes exactly as the module delivers them\n"
#ifndef _WIN32
    "  --device NAME     play to the ALSA PCM NAME (such as hw:1,0, pulse, or a name from\n"
    "                    the user's asoundrc) instead of 'default'\n"
#endif
    "  --null            decode the track and discard the audio (for scripts)\n"
    "  --seek SECONDS    start that far into the track (decimal seconds, such as 12 or 12.5;\n"
    "                    the module seeks to whole seconds); a seek at or past the track's\n"
    "                    end is an error\n"
    "  --list            print the disc's table of contents as the module sees it, one line\n"
    "                    a track: number, start sector, length (mm:ss.ff, frames of 1/75 s,\n"
    "                    and sectors), audio or data, and for audio tracks the codec the\n"
    "                    module gives the track; then the lead-out. DRIVE is a letter, 'D:'\n"
    "  --json            with --list: the same as one JSON document\n"
    "  --rip-all DIR     write every audio track of DRIVE into DIR/trackNN.wav (DIR and the\n"
    "                    folders it lies in are made if missing), one line a track and a\n"
    "                    summary; a track that fails is reported and the others go on; a\n"
    "                    disc without an audio track is an error\n"
    "  --raw-files       with --rip-all: DIR/trackNN.raw beside each WAV file as well\n"
    "  --plugin PATH     load the module from PATH instead of cda.plg beside cda-play (or in\n"
    "                    ../lib/cda/ from it, where 'make install' puts it)\n"
    "  --version         print cda-play's version\n"
    "  --help            show this text\n"
    "\n"
    "Outputs: --out and --raw may be given together, but not naming one file (by any path\n"
    "or link), and never a file the disc is read from (its image's sheet, a file the sheet\n"
    "names, the device): that is refused before anything is read. With neither, the track\n"
#ifdef _WIN32
    "is decoded and the audio discarded.\n"
#else
    "is played (underruns are recovered and counted in the summary; a device that cannot\n"
    "be opened, refuses the format or goes away is an error).\n"
#endif
    "FILE '-' is standard output, and a name of an open\n"
    "descriptor (/dev/stdout, /dev/fd/N) is written through that descriptor; no output is\n"
    "ever a terminal, by any name. A regular file its user may not write is refused. Any\n"
    "other regular file (or a symbolic link to one, which stays a link) is written under a\n"
    "temporary name beside it, with the mode, owner and group of the file it replaces, and\n"
    "renamed over it at the end, so a failure or a signal leaves the file as it was and no\n"
    "partial file behind. A file that cannot be replaced so is emptied and written in\n"
    "place, as the shell's '>' writes it, and a failure leaves it partial: one with other\n"
    "hard links (all its names then hold the new audio), one in a folder that takes no new\n"
    "file, one whose owner or group a new file cannot be given. A device or a FIFO is\n"
    "written in place and never replaced; what reached it before a failure stays\n"
    "delivered. Where a WAV file cannot be rewritten at the end (a pipe, a device),\n"
    "its header is written first with the sizes the module will deliver where they are\n"
    "known beforehand (the pass-through decoder cda_audio), and with the largest sizes a\n"
    "WAV file holds (4 GiB) otherwise (dca); readers of a stream take those as 'to the\n"
    "end'. A write error stops at once.\n"
    "\n"
    "The module stops reading 290 sectors (3.87 s) before a track's end: the last 287 to\n"
    "290 sectors of every track are never delivered, a track of 290 sectors or fewer gives\n"
    "no audio at all, and the summary line says what was not delivered.\n"
    "\n"
#ifndef _WIN32
    "A DRIVE ('D:') as the operand plays every audio track of its disc in order, data\n"
    "tracks skipped; as the module stops early, each track ends 3.9 s before its end.\n"
    "Playing with both standard input and stderr on a terminal, one status line on stderr\n"
    "shows the track, its title and performer where the disc names them, the elapsed\n"
    "time as heard and the total, the codec and 'paused';\n"
    "keys: space pauses and resumes, left and right arrows seek 10 s back and forward\n"
    "(whole seconds, within the track), n and p the next and previous track, q quits.\n"
    "The terminal's settings are restored on every way out.\n"
    "\n"
#endif
    "On a terminal, a progress bar is shown on stderr (with --rip-all, naming the track);\n"
    "at the end one summary line goes to stderr (packets, bytes, seconds of audio, what was\n"
    "not delivered). Errors are one line on stderr; the control bytes of names in messages\n"
    "are shown as escapes (\\x1b).\n"
    "\n"
    "Examples:\n"
#ifndef _WIN32
    "  cda-play --drive D=disc.cue D:\n"
    "  cda-play --drive D=disc.cue 'D:\\Track02.cda'\n"
    "  cda-play --drive D=disc.cue --device pulse --seek 30 'D:\\Track02.cda'\n"
#endif
    "  cda-play --drive D=disc.cue --list D:\n"
    "  cda-play --drive D=disc.cue --info 'D:\\Track01.cda'\n"
    "  cda-play --drive D=disc.cue --out track02.wav 'D:\\Track02.cda'\n"
    "  cda-play --drive D=disc.cue --out - 'D:\\Track02.cda' | aplay\n"
    "  CDA_DRIVE_E=/dev/sr0 cda-play --rip-all rips E:\n"
    "\n"
    "Exit status: 0 done, 1 runtime failure (a drive, file, module or output that failed;\n"
    "with --rip-all, any track that failed), 2 usage error, 128 + the signal's number when\n"
    "a signal stopped it (129 SIGHUP, 130 SIGINT, 141 SIGPIPE, 143 SIGTERM).\n";

const char VERSION[] = "cda-play " CDA_VERSION "\n";

namespace {

// The reason in *error: parse_result::usage_error, for `return refuse_usage(...)`.
parse_result refuse_usage(std::string *error, const std::string &reason)
{
    cda_platform::fail(error, reason);
    return parse_result::usage_error;
}

bool parse_drive(const std::string &text, drive_option *drive)
{
    if (text.size() < 3 || text[1] != '=')
        return false;
    char letter = cda_platform::ascii_upper(text[0]);
    if (letter < 'A' || letter > 'Z')
        return false;
    *drive = {letter, text.substr(2)};
    return true;
}

// The help states how the module ends a track in numbers.
static_assert(END_GUARD_SECTORS == 290 && MODULE_PACKET_SECTORS == 4 &&
                  delivered_sectors(290) == 0 && delivered_sectors(291) == 4,
              "USAGE's paragraph on the module's early stop says 290, 287 to 290 and 3.9 s");

// Whole hours of CD audio are far below this; the bound keeps the microseconds exact.
constexpr int64_t MAX_SEEK_SECONDS = 24 * 3600;

// Seconds in decimal digits, with a fraction if need be ("2", "2.5"): the module seeks to
// whole seconds, and "0x2", "1e1" or "inf" are no way to write a time.
bool parse_seconds(const std::string &text, int64_t *us)
{
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const char *digits = "0123456789";
    if (whole.empty() || whole.size() > 5 || whole.find_first_not_of(digits) != std::string::npos ||
        (dot != std::string::npos && fraction.empty()) ||
        fraction.find_first_not_of(digits) != std::string::npos)
        return false;
    int64_t seconds = std::stoll(whole);
    // Microseconds are as fine as a time crossing the library gets.
    fraction = (fraction + "000000").substr(0, 6);
    int64_t micro = std::stoll(fraction);
    if (seconds > MAX_SEEK_SECONDS || (seconds == MAX_SEEK_SECONDS && micro > 0))
        return false;
    *us = seconds * 1000000 + micro;
    return true;
}

// "D", "D:" or "D:\": the drive letter, else 0.
char parse_drive_letter(const std::string &text)
{
    if (text.empty() || text.size() > 3 || (text.size() >= 2 && text[1] != ':') ||
        (text.size() == 3 && text[2] != '\\' && text[2] != '/'))
        return 0;
    char letter = cda_platform::ascii_upper(text[0]);
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

bool take_drive(const std::string &value, play_options *o, std::string *error)
{
    drive_option drive;
    if (!parse_drive(value, &drive)) {
        return cda_platform::fail(error, "--drive takes L=SOURCE with a drive letter A to Z, not " +
                                             cda_platform::quoted_text(value));
    }
    for (const drive_option &before : o->drives)
        if (before.letter == drive.letter) {
            return cda_platform::fail(
                error, std::string("--drive ") + drive.letter + "= is given twice (" +
                           cda_platform::quoted_text(before.source) + " and " +
                           cda_platform::quoted_text(drive.source) + ")");
        }
    o->drives.push_back(drive);
    return true;
}

bool take_seek(const std::string &value, play_options *o, std::string *error)
{
    if (!parse_seconds(value, &o->seek_us)) {
        return cda_platform::fail(
            error, "--seek takes seconds from 0 to " + std::to_string(MAX_SEEK_SECONDS) +
                       " in decimal digits, not " + cda_platform::quoted_text(value));
    }
    o->seek = true;
    return true;
}

// The options that end the parse with an answer of their own.
const struct {
    const char *name;
    parse_result result;
} ANSWERS[] = {{"--help", parse_result::help},
               {"-h", parse_result::help},
               {"--version", parse_result::version}};

const struct {
    const char *name;
    bool play_options::*flag;
} FLAGS[] = {{"--info", &play_options::info},
             {"--list", &play_options::list},
             {"--json", &play_options::json},
             {"--raw-files", &play_options::raw_files},
             {"--null", &play_options::null_output}};

// The options that take a value ("--out FILE" or "--out=FILE"): checked by `take`, or a
// path that may not be empty, stored in `path`.
struct value_option {
    const char *name;
    bool (*take)(const std::string &value, play_options *o, std::string *error);
    std::string play_options::*path;
};
const value_option VALUE_OPTIONS[] = {
    {"--drive", take_drive, nullptr},
    {"--seek", take_seek, nullptr},
    {"--out", nullptr, &play_options::wav_path},
    {"--raw", nullptr, &play_options::raw_path},
    {"--device", nullptr, &play_options::device},
    {"--rip-all", nullptr, &play_options::rip_all_dir},
    {"--plugin", nullptr, &play_options::plugin_path},
};

template <typename Row, size_t N>
const Row *find_option(const Row (&rows)[N], const std::string &name)
{
    for (const Row &row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

bool take_value(const value_option &option, const std::string &value, play_options *o,
                std::string *error)
{
    if (option.take)
        return option.take(value, o, error);
    if (value.empty()) {
        return cda_platform::fail(error, std::string("option ") + option.name + " needs a value");
    }
    o->*option.path = value;
    return true;
}

// The operand and the options given together, once all are read.
parse_result check_operands(const std::vector<std::string> &positional, play_options *o,
                            std::string *error)
{
    bool rip_all = !o->rip_all_dir.empty();
    bool outputs = o->seek || !o->wav_path.empty() || !o->raw_path.empty();
    if (positional.size() != 1) {
        const char *what = o->list || rip_all ? "drive" : "track file";
        return refuse_usage(error, positional.empty() ? std::string("no ") + what + " given"
                                                      : std::string("give one ") + what + ", not " +
                                                            std::to_string(positional.size()));
    }
    o->track_or_drive = positional[0];
    if (o->list + rip_all + o->info > 1) {
        return refuse_usage(error, "give one of --info, --list and --rip-all");
    }
    if ((o->info || o->list) && outputs) {
        return refuse_usage(error, std::string(o->info ? "--info" : "--list") +
                                       " reads no audio: give it without --out, --raw and --seek");
    }
    if (rip_all && outputs) {
        return refuse_usage(
            error, "--rip-all names its own files and reads whole tracks: give it without --out, "
                   "--raw and --seek");
    }
    bool sound_options = !o->device.empty() || o->null_output;
    if (!o->device.empty() && o->null_output) {
        return refuse_usage(error, "give one of --device and --null");
    }
    if (sound_options &&
        (o->info || o->list || rip_all || !o->wav_path.empty() || !o->raw_path.empty())) {
        return refuse_usage(
            error, std::string(o->null_output ? "--null" : "--device") +
                       " goes with playing: give it without --out, --raw, --info, --list and "
                       "--rip-all");
    }
    if (!o->device.empty() && !SOUND_OUTPUT_BUILT) {
        return refuse_usage(error, "this build plays no sound: write a file with --out FILE.wav");
    }
    if (o->json && !o->list) {
        return refuse_usage(error, "--json goes with --list");
    }
    if (o->raw_files && !rip_all) {
        return refuse_usage(error, "--raw-files goes with --rip-all");
    }
    // A drive ("D:") without --list or --rip-all: the whole disc is played.
    if (!o->list && !rip_all && !o->info && o->track_or_drive.size() >= 2 &&
        parse_drive_letter(o->track_or_drive)) {
        if (outputs) {
            return refuse_usage(
                error, "a whole disc is played, not written: give it without --out, --raw and "
                       "--seek (--rip-all writes every track)");
        }
        o->drive = parse_drive_letter(o->track_or_drive);
        o->whole_disc = true;
    }
    if (o->list || rip_all) {
        o->drive = parse_drive_letter(o->track_or_drive);
        if (!o->drive) {
            return refuse_usage(error, "a drive is a letter A to Z, such as 'D:', not " +
                                           cda_platform::quoted_text(o->track_or_drive));
        }
    }
    return parse_result::run;
}

}  // namespace

parse_result parse_options(int argc, const char *const *argv, play_options *o, std::string *error)
{
    std::vector<std::string> positional;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (const auto *answer = find_option(ANSWERS, arg))
            return answer->result;
        if (const auto *flag = find_option(FLAGS, arg)) {
            o->*flag->flag = true;
            continue;
        }
        std::string name = arg, value;
        size_t eq = arg.find('=');
        bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const value_option *option = find_option(VALUE_OPTIONS, name);
        if (!option) {
            return refuse_usage(error, "unknown option " + cda_platform::quoted_text(arg));
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                return refuse_usage(error, "option " + name + " needs a value");
            }
            value = argv[++i];
        }
        if (!take_value(*option, value, o, error))
            return parse_result::usage_error;
    }
    return check_operands(positional, o, error);
}

}  // namespace cda_play
