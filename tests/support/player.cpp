/*
 * Runs the player in this process on temporary files in place of its output streams, then reads
 * both back into the result.
 */
#include "player.h"

#include <cstdio>

#include "run.h"

namespace cda_test {

namespace {

std::string contents(std::FILE *f)
{
    std::string text;
    // The writer left the position at the end of what it wrote.
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    return text;
}

}  // namespace

play_result run_player(const std::vector<std::string> &args)
{
    // Holds pointers into `args`, which outlives the run.
    std::vector<const char *> argv = {"cda-play", "--plugin", CDA_PLUGIN};
    for (const auto &a : args)
        argv.push_back(a.c_str());
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    // This result stands if either temporary file cannot be made.
    play_result r{-1, "", "no temporary file"};
    if (out && err) {
        r.status = cda_play::run(static_cast<int>(argv.size()), argv.data(), out, err);
        r.out = contents(out);
        r.err = contents(err);
    }
    if (out)
        std::fclose(out);
    if (err)
        std::fclose(err);
    return r;
}

}  // namespace cda_test
