/*
 * Takes one invocation from its arguments to an exit status. run() answers help, version and usage
 * errors at once; otherwise it mounts the drives, starts the host and hands over to a single
 * command. The commands report through print_line() and runtime_failure() and return their status
 * to run(), which then restores the terminal and flushes the output.
 */
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "drives.h"
#include "files.h"
#include "module.h"
#include "operand.h"
#include "options.h"
#include "output_file.h"
#include "quoted_text.h"
#include "stop.h"
#include "terminal_io.h"

namespace cda_play {

void print_line(std::FILE *err, const std::string &line)
{
    std::fprintf(err, "%s\n", cda_platform::escape_controls(line).c_str());
}

// Returns the status as well, so a caller can report and leave in one statement.
int runtime_failure(std::FILE *err, const std::string &error)
{
    print_line(err, "cda-play: " + error);
    return EXIT_FAILURE_RUNTIME;
}

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    play_options options;
    std::string error;
    parse_result parsed = parse_options(argc, argv, &options, &error);
    // Two outputs into one file would overwrite each other, so this ends as a usage error before
    // anything is mounted.
    if (parsed == parse_result::run && !options.wav_path.empty() && !options.raw_path.empty() &&
        same_file(options.wav_path, options.raw_path)) {
        error = "--out and --raw name the same file";
        parsed = parse_result::usage_error;
    }
    switch (parsed) {
    case parse_result::help:
    case parse_result::version:
        return write_text(out, parsed == parse_result::help ? USAGE : VERSION, &error)
                   ? EXIT_OK
                   : runtime_failure(err, error);
    case parse_result::usage_error:
        print_line(err, "cda-play: " + error);
        std::fputs("Try 'cda-play --help' for more information.\n", err);
        return EXIT_USAGE;
    case parse_result::run:
        break;
    }
    // Commands derive their exit status from stop_signal(), so it is cleared before they start.
    clear_stop();
    std::string module = options.plugin_path.empty() ? default_module_path() : options.plugin_path;
    std::vector<std::string> notes;
    // The operand goes first, as it can settle the drive letter; if it fails, mount_drives() is
    // not called.
    bool mounted = mount_operand(&options, &error) && mount_drives(options.drives, &error, &notes);
    // Printed before the check below, so notes appear even when mounting fails.
    for (const std::string &note : notes)
        print_line(err, "cda-play: " + note);
    if (!mounted || !start_host(module, &error))
        return runtime_failure(err, error);
    int status;
    // The first match wins: --list goes before --info, and --info without a drive letter can reach
    // play_one(), which passes it on in the job.
    if (options.list)
        status = list_disc(options, out, err);
    else if (options.info && options.drive)
        status = describe_disc(options, out, err);
    else if (!options.rip_all_dir.empty())
        status = rip_all(options, out, err);
    else if (options.whole_disc)
        status = play_disc(options, out, err);
    else
        status = play_one(options, out, err);
    restore_terminal();
    // Buffered output may fail only here; a status other than EXIT_OK is kept.
    if (std::fflush(out) != 0 && status == EXIT_OK)
        status =
            runtime_failure(err, "cannot write to standard output: " + system_error_text(errno));
    return status;
}

}  // namespace cda_play
