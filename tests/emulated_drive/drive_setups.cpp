// The drives the cases of emulated_drive_test.cpp run on. Started without a drive (by hand,
// from a debugger, or by CTest), the binary makes the discs where they are missing and runs
// itself under scripts/with-cd-drive once for each setup, with the cases of that setup
// that the user's --gtest_filter selects; with a drive (CDA_CD_DEVICE set), it runs them.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

const std::string WORK = CDA_DRIVE_WORK;
const std::string DISC_DIR = WORK + "/disc";

struct setup {
    const char *suites;  // the cases it serves, as a GoogleTest filter
    const char *image;  // in DISC_DIR
    std::vector<std::string> drive_options;
    const char *log;  // CDA_CD_LOG, or none
};

// clang-format off
const setup SETUPS[] = {
    {"EmulatedDrive.*:Transports/EmulatedMmc.*", "disc.cue", {"--fail-sectors", "500"}, nullptr},
    // A log that cannot be opened leaves the answers as they are (errno among them).
    {"Tray.*", "disc.cue", {"--eject-after", "2"}, "/no-such-directory/requests.log"},
    {"Delay.*", "disc.cue", {"--delay-ms", "30"}, nullptr},
    {"Pregap.*", "pregap.cue", {}, nullptr},
    // The same CD-Text in each form of file the drive takes.
    {"CdText.*", "text.cue", {}, nullptr},
    {"CdText.*", "text-packs.cue", {}, nullptr},
    {"CdText.*", "text-nul.cue", {}, nullptr},
};
// clang-format on

int run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        return 127;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool make_discs()
{
    namespace fs = std::filesystem;
    if (fs::exists(DISC_DIR + "/disc.bin") && fs::exists(DISC_DIR + "/text-nul.cue"))
        return true;
    setenv("CDA_DRIVE_WORK", CDA_DRIVE_WORK, 1);
    setenv("CDA_MKDISC", CDA_MKDISC, 1);
    setenv("CDA_MAKE_DTS", CDA_MAKE_DTS, 1);
    setenv("CDA_DELIVERED_SECTORS", CDA_DELIVERED_SECTORS, 1);
    return run({CDA_DRIVE_TEST, "disc"}) == 0;
}

// The user's filter without the cases of the setups of other suites.
std::string filter_for(const setup &s, const std::string &user)
{
    std::string others;
    for (const setup &o : SETUPS)
        if (std::strcmp(o.suites, s.suites) != 0)
            others += std::string(others.empty() ? "" : ":") + o.suites;
    return user + (user.find('-') == std::string::npos ? "-" : ":") + others;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> given(argv, argv + argc);
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("CDA_CD_DEVICE") || GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    if (!make_discs()) {
        std::fprintf(stderr, "cannot make the emulated drive's discs in %s\n", DISC_DIR.c_str());
        return 1;
    }
    setenv("CDA_CD_EMULATOR_DIR", CDA_CD_EMULATOR_DIR, 0);
    // The emulator comes first in LD_PRELOAD, ahead of a sanitizer's runtime, on purpose.
    const char *asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0")
               .c_str(),
           1);
    const std::string user = GTEST_FLAG_GET(filter);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const char *user_log = std::getenv("CDA_CD_LOG");
    const std::string log = user_log ? user_log : "";
    int worst = 0;
    for (const setup &s : SETUPS) {
        std::vector<std::string> args{CDA_WITH_CD_DRIVE, DISC_DIR + "/" + s.image};
        args.insert(args.end(), s.drive_options.begin(), s.drive_options.end());
        args.push_back("--");
        args.push_back(self);
        for (size_t i = 1; i < given.size(); i++)
            if (given[i].rfind("--gtest_filter", 0) != 0)
                args.push_back(given[i]);
        args.push_back("--gtest_filter=" + filter_for(s, user));
        if (s.log)
            setenv("CDA_CD_LOG", (WORK + s.log).c_str(), 1);
        else if (log.empty())
            unsetenv("CDA_CD_LOG");
        else
            setenv("CDA_CD_LOG", log.c_str(), 1);
        int status = run(args);
        if (status != 0 && worst == 0)
            worst = status;
    }
    return worst;
}
