// cda-timed-run: runs a command and reports what it cost, finer than /usr/bin/time's
// hundredths of a second, for runs that take a fraction of one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const char USAGE[] =
    "Usage: cda-timed-run OUT_FILE COMMAND [ARG]...\n"
    "Runs COMMAND and writes one line to OUT_FILE: wall seconds, user seconds, system\n"
    "seconds and peak resident KiB of COMMAND (and of the processes it waited for).\n"
    "Exit status: COMMAND's, 128 + the signal that ended it, or 127 when it cannot be run.\n";

double seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    // Started before the fork, so the wall time includes creating the process and loading the
    // command.
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "cda-timed-run: cannot fork: %s\n", std::strerror(errno));
        return 127;
    }
    if (child == 0) {
        // Returns only on failure. The list from argv + 2 begins with the command's own name and
        // ends with the null that closes argv.
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cda-timed-run: cannot run '%s': %s\n", argv[2], std::strerror(errno));
        // Leaves without running the exit handlers or flushing the stdio buffers copied from the
        // parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait with EINTR while the child still runs, so only other errors
    // give up.
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "cda-timed-run: cannot wait: %s\n", std::strerror(errno));
            return 127;
        }
    }
    // Taken before the report is opened, so writing it is not counted.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::FILE *out = std::fopen(argv[1], "w");
    bool written = out && std::fprintf(out, "%.4f %.4f %.4f %ld\n", wall, seconds(usage.ru_utime),
                                       seconds(usage.ru_stime), usage.ru_maxrss) > 0;
    // Buffered output may reach the disk only here, so a failed close counts as a failed write.
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "cda-timed-run: cannot write '%s'\n", argv[1]);
        return 127;
    }
    // Without WUNTRACED the wait reports only ended children, so one that did not exit was killed:
    // signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
