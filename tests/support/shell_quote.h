// Shell commands the tests run: a word of one quoted, and what one writes.
#pragma once

#include <cstdio>
#include <string>

namespace cda_test {

// `arg` as one word of a shell command: single-quoted, its own quotes kept.
inline std::string quote(const std::string &arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a shell command writes to its standard output, read to its end; its wait status
// (-1 where it could not be started) in *status.
inline std::string command_output(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (status)
        *status = -1;
    if (!pipe)
        return out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    int ended = pclose(pipe);
    if (status)
        *status = ended;
    return out;
}

}  // namespace cda_test
