/*
 * Turns the command line into a play_options, or into an error text for a usage error.
 * parse_options() walks the arguments once, storing each option as it meets it and setting
 * positional arguments aside, and then checks the rules that involve several options. The two
 * helpers validate the values that have a syntax of their own. Because the options are filled in
 * along the way, they are complete only when the result is parse_result::run.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cda_play {

const char USAGE[] =
    "Usage: cda-play [OPTION]... TRACKFILE\n"
    "Plays an audio-CD track through the CDA module (cda.plg) the way the host application\n"
    "does: loads the module, mounts the drives, opens TRACKFILE (a track path such as\n"
    "'D:\\Track02.cda') by probing, and decodes it with the decoder the host chooses.\n"
    "\n"
    "Options:\n"
    "  --drive L=SOURCE  mount SOURCE as drive L: a disc image (.cue/.bin, .toc, .nrg) or a\n"
    "                    CD device such as /dev/sr0; may be given for several letters.\n"
    "                    Without it a drive comes from the environment: CDA_DRIVE_D=SOURCE\n"
    "                    serves SOURCE as D:.\n"
    "                    On Windows, SOURCE '\\\\.\\L:' is the system's own drive L:, which\n"
    "                    the module then reads itself (no drive image serves it).\n"
    "  --info            print what the module found, one 'key: value' a line (format,\n"
    "                    codec, channels, sample_rate, duration_us), and read no audio\n"
    "  --out FILE.wav    write the decoded audio as a 16-bit PCM WAV file, at the channel\n"
    "                    count and rate the decoder gives\n"
    "  --raw FILE        write the packets' bytes exactly as the module delivers them\n"
    "  --seek SECONDS    start that far into the track (the module seeks to whole seconds)\n"
    "  --plugin PATH     load the module from PATH instead of cda.plg beside cda-play\n"
    "  --help            show this text\n"
    "--out and --raw may be given together. With neither, the track is decoded and the\n"
    "audio discarded. Outputs are written under a temporary name beside the target and\n"
    "renamed at the end, so a failure leaves no partial file behind.\n"
    "\n"
    "On a terminal, a progress bar is shown on stderr; at the end one summary line goes\n"
    "to stderr (packets, bytes, seconds of audio). Errors are one line on stderr.\n"
    "\n"
    "Examples:\n"
    "  cda-play --drive D=disc.cue --info 'D:\\Track01.cda'\n"
    "  cda-play --drive D=disc.cue --out track02.wav 'D:\\Track02.cda'\n"
    "  CDA_DRIVE_E=/dev/sr0 cda-play --seek 30 --raw track03.raw 'E:\\Track03.cda'\n"
    "\n"
    "Exit status: 0 done, 1 runtime failure (a drive, file, module or output that failed,\n"
    "or an interruption), 2 usage error.\n";

namespace {

// Splits "d=disc.cue" into 'D' and "disc.cue". The minimum of three characters refuses "D=", so an
// accepted drive has a source that is not empty, and letters are stored in upper case.
bool parse_drive(const std::string &text, drive_option *drive)
{
    if (text.size() < 3 || text[1] != '=')
        return false;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return false;
    *drive = {letter, text.substr(2)};
    return true;
}

// Whole hours of CD audio are far below this; the bound keeps the microseconds exact.
constexpr double MAX_SEEK_SECONDS = 24 * 3600;

bool parse_seconds(const std::string &text, int64_t *us)
{
    // Empty text has to be refused here: strtod() would return 0 with end at the terminator, which
    // looks like a valid zero.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    double seconds = std::strtod(text.c_str(), &end);
    // The whole text must be a number, so "30s" fails on *end. errno catches values out of
    // double's range, and isfinite() catches "nan" and "inf", which strtod() accepts. "1.5" passes
    // and becomes 1500000 microseconds.
    if (*end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0 || seconds > MAX_SEEK_SECONDS)
        return false;
    *us = std::llround(seconds * 1e6);
    return true;
}

}  // namespace

parse_result parse_options(int argc, const char *const *argv, play_options *o, std::string *error)
{
    std::vector<std::string> positional;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as positional. After "--"
        // everything does, which lets a track file's name begin with a dash.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // Returns at once, so arguments after --help are not checked, while an error before it is
        // still reported.
        if (arg == "--help" || arg == "-h")
            return parse_result::help;
        if (arg == "--info") {
            o->info = true;
            continue;
        }
        std::string name = arg, value;
        // Only the first '=' separates, so "--drive=D=disc.cue" gives the name "--drive" and the
        // value "D=disc.cue".
        size_t eq = arg.find('=');
        bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // Checked before a value is fetched, so an unknown option in last place is called unknown
        // and not short of a value. "--info=yes" ends here too, since --info is matched only as a
        // whole argument.
        if (name != "--drive" && name != "--out" && name != "--raw" && name != "--seek" && name != "--plugin") {
            *error = "unknown option '" + arg + "'";
            return parse_result::usage_error;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                *error = "option " + name + " needs a value";
                return parse_result::usage_error;
            }
            // The next argument is taken whatever it looks like: "--out -" passes "-" on as the
            // target, and "--seek -5" is left for parse_seconds() to refuse.
            value = argv[++i];
        }
        if (name == "--drive") {
            drive_option drive;
            if (!parse_drive(value, &drive)) {
                *error = "--drive takes L=SOURCE with a drive letter A to Z, not '" + value + "'";
                return parse_result::usage_error;
            }
            // Drives add up over repeated options; for the other options that take a value, the
            // last one given wins.
            o->drives.push_back(drive);
        } else if (name == "--seek") {
            if (!parse_seconds(value, &o->seek_us)) {
                *error = "--seek takes a number of seconds from 0 to 86400, not '" + value + "'";
                return parse_result::usage_error;
            }
            // Kept apart from seek_us so that "--seek 0" still counts as given, for instance in
            // the conflict with --info below.
            o->seek = true;
        } else if (value.empty()) {
            *error = "option " + name + " needs a value";
            return parse_result::usage_error;
        } else if (name == "--out") {
            o->wav_path = value;
        } else if (name == "--raw") {
            o->raw_path = value;
        } else {
            o->plugin_path = value;
        }
    }
    if (positional.size() != 1) {
        *error = positional.empty() ? "no track file given"
                                    : "give one track file, not " + std::to_string(positional.size());
        return parse_result::usage_error;
    }
    o->track_file = positional[0];
    if (o->info && (o->seek || !o->wav_path.empty() || !o->raw_path.empty())) {
        *error = "--info reads no audio: give it without --out, --raw and --seek";
        return parse_result::usage_error;
    }
    // Compares the spelling only. run() asks the system whether two different spellings lead to
    // one file.
    if (!o->wav_path.empty() && o->wav_path == o->raw_path) {
        *error = "--out and --raw name the same file";
        return parse_result::usage_error;
    }
    return parse_result::run;
}

}  // namespace cda_play
