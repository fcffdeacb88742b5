/*
 * Turns the argument list into play_options in two stages. parse_options walks the arguments once,
 * looking each option up in three tables and setting the operands aside; check_operands then
 * judges the whole set, because what an operand means and which options clash depends on
 * everything given, in whatever order. The first error ends the parse with its reason in *error.
 * Options are stored as they are met, so *o is complete only when the result is parse_result::run.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>

#include "ascii_case.h"
#include "failure.h"
#include "flac_sink.h"
#include "quoted_text.h"
#include "sinks.h"
#include "sound_sink.h"

namespace cda_play {

namespace {

// The reason in *error: parse_result::usage_error, for `return refuse_usage(...)`.
parse_result refuse_usage(std::string *error, const std::string &reason)
{
    cda_platform::fail(error, reason);
    return parse_result::usage_error;
}

// Three characters is the shortest form ("D=x"), so an empty source is refused. Only the '=' after
// the letter splits: "d=a=b.cue" gives D and "a=b.cue". On failure *drive is left untouched.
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
    // Five digits are enough for the bound, 86400, and keep std::stoll from throwing on a number
    // too large for it. "2." and ".5" are both refused: digits are needed on each side of a dot.
    if (whole.empty() || whole.size() > 5 || whole.find_first_not_of(digits) != std::string::npos ||
        (dot != std::string::npos && fraction.empty()) ||
        fraction.find_first_not_of(digits) != std::string::npos)
        return false;
    int64_t seconds = std::stoll(whole);
    // Microseconds are as fine as a time crossing the library gets.
    fraction = (fraction + "000000").substr(0, 6);
    // Zeros added on the right keep the place value: "2.5" gives "500000", so *us becomes 2500000.
    // Digits past the sixth are cut, not rounded.
    int64_t micro = std::stoll(fraction);
    // The bound itself is allowed: "86400" passes and "86400.000001" does not.
    if (seconds > MAX_SEEK_SECONDS || (seconds == MAX_SEEK_SECONDS && micro > 0))
        return false;
    *us = seconds * 1000000 + micro;
    return true;
}

// "D", "D:" or "D:\": the drive letter, else 0.
char parse_drive_letter(const std::string &text)
{
    // The lengths are tested before the characters they guard, so text[1] and text[2] are read
    // only where they exist. A path that goes on after the root, such as "D:\Track01.cda", is too
    // long and gives 0.
    if (text.empty() || text.size() > 3 || (text.size() >= 2 && text[1] != ':') ||
        (text.size() == 3 && text[2] != '\\' && text[2] != '/'))
        return 0;
    char letter = cda_platform::ascii_upper(text[0]);
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// A track file the host opens as it is ("Track01.cda", copied off a disc).
bool names_track_file(const std::string &operand)
{
    return operand.size() >= 4 && cda_platform::same_ignoring_case(
                                      std::string_view(operand).substr(operand.size() - 4), ".cda");
}

bool take_drive(const std::string &value, play_options *o, std::string *error)
{
    drive_option drive;
    if (!parse_drive(value, &drive)) {
        return cda_platform::fail(error, "--drive takes L=SOURCE with a drive letter A to Z, not " +
                                             cda_platform::quoted_text(value));
    }
    // parse_drive has put the letters in upper case, so "d=a.cue" and "D=b.cue" collide here. Each
    // letter thus has at most one source from the command line.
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
    // A flag of its own, since a position of 0 cannot tell "--seek 0" from no --seek at all.
    o->seek = true;
    return true;
}

// Retries in decimal digits: a few, as a drive gives a scratch a few more tries.
constexpr int MAX_RETRIES = 100;

bool take_retries(const std::string &value, play_options *o, std::string *error)
{
    // The length and digit tests come first because std::stoi throws on empty text and on numbers
    // out of range. Leading zeros count towards the length: "007" is 7, but "0100" is refused.
    if (value.empty() || value.size() > 3 ||
        value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) > MAX_RETRIES)
        return cda_platform::fail(error, "--retries takes a count from 0 to " +
                                             std::to_string(MAX_RETRIES) + ", not " +
                                             cda_platform::quoted_text(value));
    o->retries = std::stoi(value);
    return true;
}

// The options that end the parse with an answer of their own.
const struct {
    const char *name;
    parse_result result;
} ANSWERS[] = {{"--help", parse_result::help},
               {"-h", parse_result::help},
               {"--version", parse_result::version},
               {"-V", parse_result::version}};

// Each row points at the bool it sets, so two spellings can share one, as --quiet and -q do. A
// flag can only be turned on, and giving it twice changes nothing.
const struct {
    const char *name;
    bool play_options::*flag;
} FLAGS[] = {{"--info", &play_options::info},
             {"--list", &play_options::list},
             {"--json", &play_options::json},
             {"--raw-files", &play_options::raw_files},
             {"--flac", &play_options::flac},
             {"--verify", &play_options::verify},
             {"--null", &play_options::null_output},
             {"--skip-unreadable", &play_options::skip_unreadable},
             {"--deemphasis", &play_options::deemphasis},
             {"--no-deemphasis", &play_options::no_deemphasis},
             {"--quiet", &play_options::quiet},
             {"-q", &play_options::quiet}};

// The options that take a value ("--out FILE" or "--out=FILE"): checked by `take`, or a
// path that may not be empty, stored in `path`.
struct value_option {
    const char *name;
    bool (*take)(const std::string &value, play_options *o, std::string *error);
    std::string play_options::*path;
};
// A row fills in either `take` or `path` and leaves the other null. take_value falls back on
// `path` without testing it, so a row with neither would go through a null member pointer.
const value_option VALUE_OPTIONS[] = {
    {"--drive", take_drive, nullptr},
    {"--seek", take_seek, nullptr},
    {"--retries", take_retries, nullptr},
    {"--out", nullptr, &play_options::wav_path},
    {"--raw", nullptr, &play_options::raw_path},
    {"--device", nullptr, &play_options::device},
    {"--rip-all", nullptr, &play_options::rip_all_dir},
    {"--plugin", nullptr, &play_options::plugin_path},
};

// Names must match whole: "--inf" does not find "--info". The null for no match is what lets
// parse_options go on to the next table.
template <typename Row, size_t N>
const Row *find_option(const Row (&rows)[N], const std::string &name)
{
    for (const Row &row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// A repeated path option replaces the earlier one: after "--out a.wav --out b.wav" only b.wav is
// kept. An empty value for an option with a `take` is left to that function to refuse in its own
// words.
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
    // --seek writes no file but is counted with the outputs: like them it applies to a single
    // track, so the checks below refuse it for a whole disc, a list or a rip.
    bool outputs = o->seek || !o->wav_path.empty() || !o->raw_path.empty();
    // Nothing named at all: the system's first CD drive.
    o->default_drive = positional.empty() && o->drives.empty() && (o->info || !outputs);
    // "--out a.wav" with no operand is not taken as the default drive and ends here with "no track
    // file given". With --info added it passes, so that the clash between the two is what gets
    // reported.
    if (positional.size() != 1 && !o->default_drive) {
        const char *what = o->list || rip_all ? "drive" : "track file";
        return refuse_usage(error, positional.empty() ? std::string("no ") + what + " given"
                                                      : std::string("give one ") + what + ", not " +
                                                            std::to_string(positional.size()));
    }
    // The check above leaves exactly one operand here unless the default drive is used, so
    // positional[0] exists.
    o->track_or_drive = o->default_drive ? "" : positional[0];
    // Neither a drive ("D:") nor a track file on one ("D:\Track01.cda", "Track01.cda"): a
    // disc image or a device, as typed.
    const std::string &operand = o->track_or_drive;
    bool on_a_letter = operand.size() >= 2 && operand[1] == ':' &&
                       cda_platform::ascii_upper(operand[0]) >= 'A' &&
                       cda_platform::ascii_upper(operand[0]) <= 'Z';
    // parse_drive_letter adds the bare "D" to the forms with a colon. A file of that name can
    // still be reached as "./D", which matches none of the three tests and becomes the source.
    if (!o->default_drive && !on_a_letter && !parse_drive_letter(operand) &&
        !names_track_file(operand))
        o->source = operand;
    bool a_disc = o->default_drive || !o->source.empty();
    // The bools add up as 0 or 1 each, so a sum above 1 means at least two were given.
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
    // Only --device needs sound output in the build; --null gets past this check without it.
    if (!o->device.empty() && !SOUND_OUTPUT_BUILT) {
        return refuse_usage(error, "this build plays no sound: write a file with --out FILE.wav");
    }
    if (o->json && !o->list) {
        return refuse_usage(error, "--json goes with --list");
    }
    if (o->raw_files && !rip_all) {
        return refuse_usage(error, "--raw-files goes with --rip-all");
    }
    for (auto [given, name] : {std::pair{o->flac, "--flac"}, {o->verify, "--verify"}})
        if (given && !rip_all)
            return refuse_usage(error, std::string(name) + " goes with --rip-all");
    // A file name given to --out can ask for FLAC as well, so --flac alone is not enough to test.
    if ((o->flac || names_flac(o->wav_path)) && !flac_supported())
        return refuse_usage(error, "this build writes no FLAC (it has no libFLAC): write WAV");
    if (o->deemphasis && o->no_deemphasis) {
        return refuse_usage(error, "give one of --deemphasis and --no-deemphasis");
    }
    // A disc named by its source has no letter yet: mount_operand picks one later. Returning from
    // this branch also keeps an operand such as "album.cue" away from the letter check for --list
    // and --rip-all, which would refuse it.
    if (a_disc) {
        if (outputs && !o->info) {
            return refuse_usage(
                error, "a whole disc is played, not written: give it without --out, --raw and "
                       "--seek (--rip-all writes every track)");
        }
        o->whole_disc = !o->list && !rip_all && !o->info;
        return parse_result::run;  // the letter is the one it is mounted under
    }
    // A drive ("D:") without --list or --rip-all: the whole disc is played (--info: each of
    // its tracks described).
    if (o->info && parse_drive_letter(o->track_or_drive))
        o->drive = parse_drive_letter(o->track_or_drive);
    // A bare "D" is enough for --info, --list and --rip-all, but playing the whole disc takes the
    // colon: the length test leaves whole_disc unset for "D".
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
        // A track file is refused here too: "D:\Track01.cda" is no drive letter, so --list does
        // not fall back on the drive it lies on.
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
        // A lone "-" and an empty argument are too short to be options and count as operands.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // Whatever follows is an operand, so a file whose name begins with a dash can be given
            // as "-- -x.cue".
            options_done = true;
            continue;
        }
        // This returns at once: later arguments are not read and check_operands does not run, but
        // an error in an earlier argument has already won.
        if (const auto *answer = find_option(ANSWERS, arg))
            return answer->result;
        if (const auto *flag = find_option(FLAGS, arg)) {
            o->*flag->flag = true;
            continue;
        }
        std::string name = arg, value;
        size_t eq = arg.find('=');
        // The first '=' splits, so "--drive=D=a.cue" gives the name "--drive" and the value
        // "D=a.cue". A flag takes no value: "--quiet=1" is in neither table and is refused as
        // unknown.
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
            // The next argument is taken whatever it looks like, and the loop then skips it:
            // "--out --quiet" names a file "--quiet" and sets no flag.
            value = argv[++i];
        }
        if (!take_value(*option, value, o, error))
            return parse_result::usage_error;
    }
    return check_operands(positional, o, error);
}

}  // namespace cda_play
