// cda-play's command line: what each form asks for, and the exact reason each misuse is
// refused with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using cda_play::parse_result;

// What one call of parse_options() gives back, kept together so that a row can look at the part
// that matters to it: the options where the result is parse_result::run, the error text where it
// is parse_result::usage_error.
struct parsed {
    parse_result result;
    cda_play::play_options options;
    std::string error;
};

// Calls parse_options() with the arguments laid out as main() gets them. The argument pointers are
// borrowed from the strings in args, so args must stay unchanged until the call returns; each call
// starts with fresh options and a fresh error, so nothing carries over between rows.
parsed parse(const std::vector<std::string> &args)
{
    // The program's name takes argv[0], so the rows list just what a user types after it.
    std::vector<const char *> argv = {"cda-play"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    // The closing null pointer is what main()'s argv has too, and it is not counted: {"--list",
    // "D:"} makes four entries here but an argc of 3, which is args.size() + 1.
    argv.push_back(nullptr);
    parsed p;
    p.result = cda_play::parse_options(static_cast<int>(args.size() + 1), argv.data(), &p.options,
                                       &p.error);
    return p;
}

// Labels a failing row with its arguments. The brackets keep an empty argument and one with spaces
// visible: {"--raw", "", "x.cda"} reads "[--raw] [] [x.cda]".
std::string joined(const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &a : args)
        text += (text.empty() ? "" : " ") + ("[" + a + "]");
    return text;
}

// What the options ask for beside their defaults: "track=x.cda whole drive=D seek=2500000".
std::string asked(const cda_play::play_options &o)
{
    // The track is written even when empty, so a command line without an operand reads "track="
    // and then the rest. The parts follow in the order of the checks below, not in that of the
    // command line: "--null D:" gives "track=D: null whole letter=D". A new option needs a check
    // here, or the rows cannot notice it.
    std::string text = "track=" + o.track_or_drive;
    auto add = [&text](const std::string &part) { text += " " + part; };
    // The drives keep the order they have in the options, so a row with two of them checks that
    // order as well.
    for (const auto &d : o.drives)
        add(std::string("drive:") + d.letter + "=" + d.source);
    if (o.info)
        add("info");
    if (o.list)
        add("list");
    if (o.json)
        add("json");
    if (!o.rip_all_dir.empty())
        add("rip-all=" + o.rip_all_dir);
    if (o.raw_files)
        add("raw-files");
    // The flag is tested and not the time, because 0 is a valid time to ask for: "--seek 0" must
    // read "seek=0" and differ from no seek at all.
    if (o.seek)
        add("seek=" + std::to_string(o.seek_us));
    if (!o.wav_path.empty())
        add("out=" + o.wav_path);
    if (!o.raw_path.empty())
        add("raw=" + o.raw_path);
    if (!o.device.empty())
        add("device=" + o.device);
    if (o.null_output)
        add("null");
    if (!o.plugin_path.empty())
        add("plugin=" + o.plugin_path);
    if (o.whole_disc)
        add("whole");
    // A drive of zero means that the operand gave no letter. It is apart from whole_disc: "-" is
    // whole without a letter, "--list D:" has a letter without whole, and "D:" alone has both.
    if (o.drive)
        add(std::string("letter=") + o.drive);
    return text;
}

// The shared texts are std::string and not plain literals, so that a row can join them to another
// literal with +. This one ends where the refused value follows in quotes.
const std::string SEEK_FORMS = "--seek takes seconds from 0 to 86400 in decimal digits, not ";
// Starts with a space because a row puts the option's name before it, as in "--info" + NO_AUDIO.
const std::string NO_AUDIO = " reads no audio: give it without --out, --raw and --seek";
const std::string PLAYING_ONLY =
    " goes with playing: give it without --out, --raw, --info, --list and --rip-all";
const std::string WHOLE_DISC = "a whole disc is played, not written: give it without --out, --raw "
                               "and --seek (--rip-all writes every track)";
const std::string NOT_A_DRIVE = "a drive is a letter A to Z, such as 'D:', not ";

}  // namespace

// Fractions are cut after the sixth digit, not rounded: "0.0000019" is 1.9 microseconds and gives
// 1. The upper limit itself is accepted, so "86400.000000" passes here while "86400.000001" is
// among the misuses below.
TEST(Options, WhatTheCommandLineAsksFor)
{
    struct row {
        std::vector<std::string> args;
        parse_result result;
        std::string asked;  // for parse_result::run
    } rows[] = {
        {{"x.cda"}, parse_result::run, "track=x.cda"},
        // An operand that names no track file is a disc image or a device, a whole disc.
        {{"-"}, parse_result::run, "track=- whole"},
        {{"--", "--out"}, parse_result::run, "track=--out whole"},
        // No operand: the first CD drive found.
        {{}, parse_result::run, "track= whole"},
        {{"--list"}, parse_result::run, "track= list"},
        {{"--rip-all", "out"}, parse_result::run, "track= rip-all=out"},
        // ...and as the operand of --list and --rip-all, mounted as the next free letter.
        {{"--list", "DD"}, parse_result::run, "track=DD list"},
        {{"--rip-all", "out", "1:"}, parse_result::run, "track=1: rip-all=out"},
        {{"--list", "\x1b"}, parse_result::run, "track=\x1b list"},
        {{"--help"}, parse_result::help, ""},
        {{"x.cda", "-h"}, parse_result::help, ""},
        {{"-h", "--bogus"}, parse_result::help, ""},  // the answer comes before what follows
        {{"--version", "a", "b"}, parse_result::version, ""},
        // Drives: a letter in either case; the source is all after the first '='.
        {{"--drive", "d=a.cue", "--drive=E=/x/b.cue", "x.cda"},
         parse_result::run,
         "track=x.cda drive:D=a.cue drive:E=/x/b.cue"},
        {{"--drive", "D==x", "x.cda"}, parse_result::run, "track=x.cda drive:D==x"},
        // Seconds, with a fraction to the microsecond, leading zeros allowed.
        {{"--seek", "0", "x"}, parse_result::run, "track=x seek=0"},
        {{"--seek", "2", "x"}, parse_result::run, "track=x seek=2000000"},
        {{"--seek=2.5", "x"}, parse_result::run, "track=x seek=2500000"},
        {{"--seek", "1.25", "x"}, parse_result::run, "track=x seek=1250000"},
        {{"--seek", "0.0000019", "x"}, parse_result::run, "track=x seek=1"},
        {{"--seek", "007", "x"}, parse_result::run, "track=x seek=7000000"},
        {{"--seek", "86400", "x"}, parse_result::run, "track=x seek=86400000000"},
        {{"--seek", "86400.000000", "x"}, parse_result::run, "track=x seek=86400000000"},
        {{"--out=t.wav", "--raw", "-", "x.cda"}, parse_result::run, "track=x.cda out=t.wav raw=-"},
        {{"--plugin", "cda.plg", "--null", "x.cda"},
         parse_result::run,
         "track=x.cda null plugin=cda.plg"},
        {{"--device", "hw:0", "x.cda"}, parse_result::run, "track=x.cda device=hw:0"},
        // A drive as the operand: the whole disc, unless a listing or a rip is asked for.
        {{"D:"}, parse_result::run, "track=D: whole letter=D"},
        {{"d:\\"}, parse_result::run, "track=d:\\ whole letter=D"},
        {{"e:/"}, parse_result::run, "track=e:/ whole letter=E"},
        {{"--null", "D:"}, parse_result::run, "track=D: null whole letter=D"},
        {{"D"}, parse_result::run, "track=D"},  // a file named D
        {{"D:x"}, parse_result::run, "track=D:x"},
        {{"--info", "D:\\Track02.cda"}, parse_result::run, "track=D:\\Track02.cda info"},
        {{"--list", "d"}, parse_result::run, "track=d list letter=D"},
        {{"--list", "--json", "D:"}, parse_result::run, "track=D: list json letter=D"},
        {{"--rip-all", "out", "--raw-files", "D:\\"},
         parse_result::run,
         "track=D:\\ rip-all=out raw-files letter=D"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(joined(r.args));
        parsed p = parse(r.args);
        // The error is printed on a mismatch, since a row that should be accepted but is refused
        // is explained by its reason.
        EXPECT_EQ(p.result, r.result) << p.error;
        // For help and version the options are not compared, so the empty text in those rows is a
        // filler and says nothing about what was parsed before the answer.
        if (r.result == parse_result::run) {
            // Comparing the whole text also catches an option that was set without being asked
            // for.
            EXPECT_EQ(asked(p.options), r.asked);
        }
    }
}

// Where a line could be answered in two ways, the rows fix which comes first: "--bogus -h" is
// refused, though "-h --bogus" gives the help. An empty value is also refused differently by
// option: "--out=" needs a value, while "--seek=" is reported as a bad number, ''. Control bytes
// of an argument appear in the message as escapes such as \x1b, spelled out in four characters.
TEST(Options, EachMisuseIsRefusedWithItsReason)
{
    struct row {
        std::vector<std::string> args;
        // The full message, compared exactly, so a change of wording in the parser has to be made
        // here or in the shared texts too.
        std::string error;
    } rows[] = {
        {{"--bogus", "x.cda"}, "unknown option '--bogus'"},
        {{"-x", "x.cda"}, "unknown option '-x'"},
        {{"--info=yes", "x.cda"}, "unknown option '--info=yes'"},  // a flag takes no value
        {{"-o=t.wav", "x.cda"}, "unknown option '-o=t.wav'"},
        {{"--out\x1b[2J", "x.cda"}, "unknown option '--out\\x1b[2J'"},
        {{"--bogus", "-h"}, "unknown option '--bogus'"},
        {{"x.cda", "--out"}, "option --out needs a value"},
        {{"x.cda", "--seek"}, "option --seek needs a value"},
        {{"--out=", "x.cda"}, "option --out needs a value"},
        {{"--raw", "", "x.cda"}, "option --raw needs a value"},
        {{"--rip-all=", "D:"}, "option --rip-all needs a value"},
        {{"--drive", "D", "x.cda"}, "--drive takes L=SOURCE with a drive letter A to Z, not 'D'"},
        {{"--drive=D=", "x.cda"}, "--drive takes L=SOURCE with a drive letter A to Z, not 'D='"},
        {{"--drive", "1=a.cue", "x.cda"},
         "--drive takes L=SOURCE with a drive letter A to Z, not '1=a.cue'"},
        {{"--drive", "DE=a.cue", "x.cda"},
         "--drive takes L=SOURCE with a drive letter A to Z, not 'DE=a.cue'"},
        {{"--drive", "\x1b[1=a", "x.cda"},
         "--drive takes L=SOURCE with a drive letter A to Z, not '\\x1b[1=a'"},
        {{"--drive", "D=a.cue", "--drive", "d=b.cue", "x.cda"},
         "--drive D= is given twice ('a.cue' and 'b.cue')"},
        {{"--seek", "0x2", "x"}, SEEK_FORMS + "'0x2'"},
        {{"--seek", "1e1", "x"}, SEEK_FORMS + "'1e1'"},
        {{"--seek", ".5", "x"}, SEEK_FORMS + "'.5'"},
        {{"--seek", "5.", "x"}, SEEK_FORMS + "'5.'"},
        {{"--seek", "1.5.2", "x"}, SEEK_FORMS + "'1.5.2'"},
        {{"--seek", "inf", "x"}, SEEK_FORMS + "'inf'"},
        {{"--seek", "-1", "x"}, SEEK_FORMS + "'-1'"},
        {{"--seek", "+1", "x"}, SEEK_FORMS + "'+1'"},
        {{"--seek", " 1", "x"}, SEEK_FORMS + "' 1'"},
        {{"--seek=", "x"}, SEEK_FORMS + "''"},
        {{"--seek", "86400.000001", "x"}, SEEK_FORMS + "'86400.000001'"},
        {{"--seek", "86401", "x"}, SEEK_FORMS + "'86401'"},
        {{"--seek", "99999999999999999999", "x"}, SEEK_FORMS + "'99999999999999999999'"},
        {{"--out", "t.wav"}, "no track file given"},
        {{"a.cda", "b.cda"}, "give one track file, not 2"},
        {{"--list", "D:", "E:", "F:"}, "give one drive, not 3"},
        {{"--info", "--list", "D:"}, "give one of --info, --list and --rip-all"},
        {{"--list", "--rip-all", "out", "D:"}, "give one of --info, --list and --rip-all"},
        {{"--info", "--out", "t.wav", "x.cda"}, "--info" + NO_AUDIO},
        {{"--info", "--seek", "2", "x.cda"}, "--info" + NO_AUDIO},
        {{"--list", "--raw", "t.raw", "D:"}, "--list" + NO_AUDIO},
        {{"--rip-all", "out", "--raw", "t.raw", "D:"},
         "--rip-all names its own files and reads whole tracks: give it without --out, --raw "
         "and --seek"},
        {{"--rip-all", "out", "--seek", "1", "D:"},
         "--rip-all names its own files and reads whole tracks: give it without --out, --raw "
         "and --seek"},
        {{"--device", "default", "--null", "x.cda"}, "give one of --device and --null"},
        {{"--null", "--out", "t.wav", "x.cda"}, "--null" + PLAYING_ONLY},
        {{"--null", "--rip-all", "out", "D:"}, "--null" + PLAYING_ONLY},
        {{"--device", "hw:0", "--list", "D:"}, "--device" + PLAYING_ONLY},
        {{"--device", "hw:0", "--raw", "t.raw", "x.cda"}, "--device" + PLAYING_ONLY},
        {{"--json", "x.cda"}, "--json goes with --list"},
        {{"--json", "--rip-all", "out", "D:"}, "--json goes with --list"},
        {{"--raw-files", "x.cda"}, "--raw-files goes with --rip-all"},
        {{"--raw-files", "--list", "D:"}, "--raw-files goes with --rip-all"},
        {{"--out", "t.wav", "D:"}, WHOLE_DISC},
        {{"--raw", "t.raw", "d:/"}, WHOLE_DISC},
        {{"--seek", "3", "D:\\"}, WHOLE_DISC},
        {{"--list", "x.cda"}, NOT_A_DRIVE + "'x.cda'"},
        {{"--list", "D:x"}, NOT_A_DRIVE + "'D:x'"},
        {{"--list", "D:\\Track02.cda"}, NOT_A_DRIVE + "'D:\\Track02.cda'"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(joined(r.args));
        parsed p = parse(r.args);
        // The result is checked beside the text, because a message alone would not show that the
        // command line was refused.
        EXPECT_EQ(p.result, parse_result::usage_error);
        EXPECT_EQ(p.error, r.error);
    }
}
