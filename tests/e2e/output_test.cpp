// Where cda-play writes: regular files, links, device nodes, FIFOs, standard output, full
// file systems, and signals that stop it. Each case checks the exit status, the message,
// the bytes written and what is left on disk.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "e2e_support.h"
#include "output_file.h"

// Runs cda-play as a child process on targets made in a scratch folder, then compares its status,
// its stderr and what the folder holds with the expected values. Most tests walk a table of cases:
// a row sets up its target, the loop runs cda-play and checks it. In the tests that gather
// not_run, a row this system cannot set up is noted there and the skip comes after the loop, so
// the other rows still run. fifo_reader and terminal play the far end of a target on a thread of
// their own, and finish() must join that thread before the collected bytes are read.
extern char **environ;

namespace {

using namespace e2e;

// The number in this name must stay in step with LONG_TRACK, from which long_track_bytes() works
// out the expected bytes.
const char *const LONG_TRACK_FILE = "D:\\Track02.cda";
// Put into a target beforehand: finding it whole afterwards shows that the target was not even
// truncated.
const std::string BEFORE = "what was there before";

// The bytes the module delivers of track 2.
std::vector<uint8_t> long_track_bytes()
{
    // Tracks count from 1 and the layout from 0. The length goes through delivered_sectors()
    // because the end of a track is left unread, so the track's full length would expect too much.
    track t = disc_layout()[LONG_TRACK - 1];
    return image_sectors(t.start, delivered_sectors(t.sectors));
}

// Uses lstat, so a symbolic link is reported as a link and not as what it points to. A path that
// cannot be examined gives 0, which equals none of the S_IF kinds.
mode_t kind_of(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A character device node of the given numbers, or a reason it cannot be made here.
bool make_device(const std::string &path, unsigned major_number, unsigned minor_number,
                 std::string *why)
{
    // Making a device node takes a privilege that an ordinary user or a container may lack. `why`
    // is set on failure alone, while errno still holds mknod's reason.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major_number, minor_number)) == 0)
        return true;
    *why = "cannot make a device node here (" + std::string(std::strerror(errno)) + ")";
    return false;
}

// Each row has a folder to itself, so the exact set of names left there shows both that the target
// was made and that no temporary file stayed beside it.
TEST(Outputs, EachKindOfTargetIsWrittenAsItShouldBe)
{
    const std::string root = work_dir();
    const std::vector<uint8_t> track = long_track_bytes();
    struct output_case {
        const char *name;
        // Makes the target in `dir` and gives the path to write: empty, with a reason,
        // where this system cannot.
        std::function<std::string(const std::string &dir, std::string *why)> prepare;
        // 0 where the write succeeds, 1 where the target refuses it.
        int status;
        std::string message;  // the end of the last line on stderr
        // The bytes that `check` must find (the track's by default).
        std::function<void(const std::string &dir)> check;
    };
    auto holds_track = [&](const std::string &path) {
        EXPECT_TRUE(same_bytes(track, read_file(path))) << path;
    };
    // 250 + 4 = 254 characters, one below the 255 that common Linux file systems allow. A
    // temporary name made by adding more than one character to it would be too long.
    const std::string long_name = std::string(250, 'n') + ".raw";
    // clang-format off
    const output_case cases[] = {
        {"new file", [](const std::string &d, std::string *) { return d + "/out.raw"; }, 0, "wrote {}\n",
         [&](const std::string &d) {
             holds_track(d + "/out.raw");
             EXPECT_EQ(names_in(d), std::set<std::string>{"out.raw"});
         }},
        {"existing file: replaced, its permissions kept",
         [](const std::string &d, std::string *) {
             write_file(d + "/out.raw", BEFORE);
             // 0640 differs from the 0644 that a new file gets under the usual umask of 022, so a
             // replacement that forgot to copy the mode would show.
             chmod((d + "/out.raw").c_str(), 0640);
             return d + "/out.raw";
         },
         0, "wrote {}\n",
         [&](const std::string &d) {
             holds_track(d + "/out.raw");
             struct stat st;
             ASSERT_EQ(stat((d + "/out.raw").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             EXPECT_EQ(names_in(d), std::set<std::string>{"out.raw"});
         }},
        {"254-character name", [&](const std::string &d, std::string *) { return d + "/" + long_name; }, 0,
         "wrote {}\n",
         [&](const std::string &d) {
             holds_track(d + "/" + long_name);
             EXPECT_EQ(names_in(d), std::set<std::string>{long_name});
         }},
        {"symbolic link: written through, the link stays",
         [](const std::string &d, std::string *) {
             // The file lies in another folder than its link, and the check lists both, so a
             // temporary file left in either one is found.
             mkdir((d + "/real").c_str(), 0755);
             write_file(d + "/real/out.raw", BEFORE);
             EXPECT_EQ(symlink("real/out.raw", (d + "/link.raw").c_str()), 0);
             return d + "/link.raw";
         },
         0, "wrote {}\n",
         [&](const std::string &d) {
             EXPECT_EQ(kind_of(d + "/link.raw"), static_cast<mode_t>(S_IFLNK));
             holds_track(d + "/real/out.raw");
             EXPECT_EQ(names_in(d + "/real"), std::set<std::string>{"out.raw"});
             EXPECT_EQ(names_in(d), (std::set<std::string>{"link.raw", "real"}));
         }},
        {"dangling symbolic link: its target is made",
         [](const std::string &d, std::string *) {
             // The link's text is relative and so resolves from the folder the link is in:
             // made.raw must appear there.
             EXPECT_EQ(symlink("made.raw", (d + "/link.raw").c_str()), 0);
             return d + "/link.raw";
         },
         0, "wrote {}\n",
         [&](const std::string &d) {
             EXPECT_EQ(kind_of(d + "/link.raw"), static_cast<mode_t>(S_IFLNK));
             holds_track(d + "/made.raw");
             EXPECT_EQ(names_in(d), (std::set<std::string>{"link.raw", "made.raw"}));
         }},
        {"device node 1,3 (null): written in place",
         [](const std::string &d, std::string *why) {
             // An empty path tells the loop to note the row as not run, with the reason in `why`.
             return make_device(d + "/null", 1, 3, why) ? d + "/null" : "";
         },
         0, "wrote {}\n",
         [&](const std::string &d) {
             // The null device gives nothing back to compare. That the node is still a character
             // device shows it was written to and not replaced by a regular file.
             EXPECT_EQ(kind_of(d + "/null"), static_cast<mode_t>(S_IFCHR));
             EXPECT_EQ(names_in(d), std::set<std::string>{"null"});
         }},
        {"device node 1,7 (full): the system's reason",
         [](const std::string &d, std::string *why) {
             return make_device(d + "/full", 1, 7, why) ? d + "/full" : "";
         },
         1, "cannot write '{}': No space left on device\n",
         [&](const std::string &d) {
             EXPECT_EQ(kind_of(d + "/full"), static_cast<mode_t>(S_IFCHR));
             EXPECT_EQ(names_in(d), std::set<std::string>{"full"});
         }},
        {"the system's /dev/full", [](const std::string &, std::string *) { return std::string("/dev/full"); }, 1,
         "cannot write '/dev/full': No space left on device\n",
         [&](const std::string &d) {
             // This is the machine's own device: a writer that renamed a finished file over its
             // target would, as root, have put a regular file here.
             EXPECT_EQ(kind_of("/dev/full"), static_cast<mode_t>(S_IFCHR));
             EXPECT_TRUE(names_in(d).empty());
         }},
        {"directory",
         [](const std::string &d, std::string *) {
             mkdir((d + "/sub").c_str(), 0755);
             return d + "/sub";
         },
         1, "cannot write '{}': Is a directory\n",
         [&](const std::string &d) {
             EXPECT_EQ(kind_of(d + "/sub"), static_cast<mode_t>(S_IFDIR));
             EXPECT_TRUE(names_in(d + "/sub").empty());
         }},
    };
    // clang-format on
    std::string not_run;  // rows this system cannot prepare: the test is then a skip, not a pass
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index names its folder: the third row gets root/2. `c` must stay a reference
        // into `cases`, since the subtraction means nothing for a copy.
        std::string dir = root + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        std::string why;
        std::string target = c.prepare(dir, &why);
        if (target.empty()) {
            not_run += std::string("; ") + c.name + ": " + why;
            continue;
        }
        auto r = run_play(dir, with_disc({"--raw", target, LONG_TRACK_FILE}));
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string message = c.message;
        // The /dev/full row spells its path out and has no "{}". Calling replace() with npos would
        // throw.
        if (message.find("{}") != std::string::npos)
            message.replace(message.find("{}"), 2, target);
        // Must be an ASSERT: with a shorter stderr the subtraction below would wrap round and
        // substr() would throw.
        ASSERT_GE(r.err.size(), message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
        // One newline means one line, so no warning or second error came before the expected
        // message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        c.check(dir);
    }
    // Failures already recorded outrank the skip, so a row that failed still fails the test.
    if (!not_run.empty())
        GTEST_SKIP() << "rows not run here" << not_run;
}

// A write that fails half-way, into a file system that fills up (a small tmpfs, where one
// can be mounted) or beyond the file size limit, stops at once: the target keeps what it
// held and no temporary file stays.
TEST(Outputs, AWriteErrorStopsAtOnceAndKeepsTheTarget)
{
    const std::string root = work_dir();
    struct full_case {
        const char *name;
        const char *option;
        // The `trap ''` in the limit rows makes the shell ignore SIGXFSZ, which cda-play inherits.
        // The write past the limit then returns an error instead of the signal killing the
        // process.
        std::string shell;  // run before cda-play
        bool needs_small_mount;
        const char *reason;
    };
    // dash counts `ulimit -f` in blocks of 512 bytes: 64 KiB.
    // clang-format off
    const full_case cases[] = {
        {"full file system, raw", "--raw", "", true, "No space left on device"},
        {"full file system, WAV", "--out", "", true, "No space left on device"},
        {"file size limit, raw", "--raw", "trap '' XFSZ; ulimit -f 128", false, "File too large"},
        {"file size limit, WAV", "--out", "trap '' XFSZ; ulimit -f 128", false, "File too large"},
    };
    // clang-format on
    std::string not_run;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        bool mounted = false;
        if (c.needs_small_mount) {
            // Mounting needs privileges, hence the skip. 256 KiB is 262,144 bytes, about 111
            // sectors of 2,352, and the 64 KiB limit about 27: the track must deliver more than
            // that for the write to fail part-way.
            if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
                not_run += std::string("; ") + c.name + ": cannot mount a tmpfs here (" +
                           std::strerror(errno) + ")";
                continue;
            }
            mounted = true;
        }
        std::string target = dir + "/out";
        // Written after the mount, which would otherwise hide the file, and so held by the small
        // file system itself.
        write_file(target, BEFORE);
        auto r = run_play(dir, with_disc({c.option, target, LONG_TRACK_FILE}), "", c.shell);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cda-play: cannot write '" + target + "': " + c.reason + "\n");
        EXPECT_EQ(text_of(target), BEFORE);
        EXPECT_EQ(names_in(dir), std::set<std::string>{"out"});
        if (mounted) {
            // Comes last, since the target vanishes with the mount. The checks since the mount are
            // EXPECTs, which go on after a failure; an ASSERT among them would return and leave
            // the tmpfs mounted.
            EXPECT_EQ(umount(dir.c_str()), 0);
        }
    }
    if (!not_run.empty())
        GTEST_SKIP() << "rows not run here" << not_run;
}

// Two outputs into one file would overwrite each other. The rows reach one file by different
// spellings and links, so comparing the two arguments as text would catch just the plainest of
// them. Status 2 marks a wrong command line, where a failed write gives 1.
TEST(Outputs, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsRead)
{
    const std::string dir = work_dir();
    write_file(dir + "/a.wav", BEFORE);
    // hard.wav shares a.wav's inode and soft.wav leads to it by name, so the three names stand for
    // one file.
    ASSERT_EQ(link((dir + "/a.wav").c_str(), (dir + "/hard.wav").c_str()), 0);
    ASSERT_EQ(symlink("a.wav", (dir + "/soft.wav").c_str()), 0);
    struct same_case {
        const char *name;
        // In the new.wav row neither name has an inode yet, so the two must be recognised by where
        // they lead.
        std::string out, raw;
    };
    // clang-format off
    const same_case cases[] = {
        {"one name", "a.wav", "a.wav"},
        {"./ before the name", "a.wav", "./a.wav"},
        {"an absolute path", "a.wav", dir + "/a.wav"},
        {"a hard link", "a.wav", "hard.wav"},
        {"a symbolic link", "soft.wav", "a.wav"},
        {"a file not there yet, two ways", "new.wav", dir + "/./new.wav"},
        {"standard output twice", "-", "-"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_play(dir, with_disc({"--out", c.out, "--raw", c.raw, LONG_TRACK_FILE}));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "cda-play: --out and --raw name the same file\n"
                         "Try 'cda-play --help' for more information.\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(text_of(dir + "/a.wav"), BEFORE);
        // The same three names after each row: new.wav was not made, and the links were not
        // replaced.
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"a.wav", "hard.wav", "soft.wav"}));
    }
}

// Reads four bytes, lowest first: 44 AC 00 00 (hex) gives 0xAC44, or 44,100. The inner cast to
// uint8_t keeps a byte of 0x80 or more from being sign-extended where char is signed. The caller
// must see to it that at + 3 lies inside the string.
uint32_t le32(const std::string &b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// A pipe cannot be rewound, so the sizes in the WAV header have to be settled before the samples
// are sent: exact where the length is known beforehand, the largest possible where a decoder
// decides it.
TEST(Outputs, StandardOutputThroughAPipe)
{
    const std::string dir = work_dir();
    const std::vector<uint8_t> track = long_track_bytes();
    const std::string track_text(track.begin(), track.end());
    struct pipe_case {
        const char *name;
        std::vector<std::string> args;
        std::string data;  // what follows the WAV header, or all of a raw rip
        uint32_t header_data_size;  // 0: no header
    };
    // The RIFF size is the data size plus the 36 header bytes that follow it, so this is the
    // largest data size whose RIFF size still fits 32 bits: it comes to exactly 0xFFFFFFFF.
    const uint32_t largest = 0xFFFFFFFFu - 36;
    // clang-format off
    const pipe_case cases[] = {
        {"raw", {"--raw", "-", LONG_TRACK_FILE}, track_text, 0},
        {"WAV of the pass-through codec: the sizes it will deliver", {"--out", "-", LONG_TRACK_FILE}, track_text,
         static_cast<uint32_t>(track.size())},
        {"WAV of a seek into the unread tail: empty", {"--seek", "10", "--out", "-", LONG_TRACK_FILE}, "", 44 - 44},
        {"WAV and raw of a DTS track: the largest sizes", {"--out", "-", "--raw", "dts.raw", "D:\\Track07.cda"}, "",
         largest},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_play_piped(dir, with_disc(c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("wrote standard output"), std::string::npos) << r.err;
        // Decided from the options and not from header_data_size, because the empty WAV also
        // expects 0 there. --out comes first, or third after --seek 10; each row has at least
        // three arguments, so args[2] exists.
        bool wav = c.args[0] == "--out" || c.args[2] == "--out";
        if (!wav) {
            EXPECT_TRUE(r.out == c.data);
            continue;
        }
        // Keeps the reads below, up to offset 43, inside the output.
        ASSERT_GE(r.out.size(), 44u);
        EXPECT_EQ(r.out.substr(0, 4), "RIFF");
        EXPECT_EQ(r.out.substr(36, 4), "data");
        EXPECT_EQ(le32(r.out, 40), c.header_data_size);
        EXPECT_EQ(le32(r.out, 4), c.header_data_size + 36);
        if (c.header_data_size != largest) {
            EXPECT_TRUE(r.out.substr(44) == c.data);
        } else {
            // The decoded tone, 2 channels at 44,100 Hz.
            EXPECT_GT(r.out.size(), 44u + 176400u);
            // Offset 24 of the header holds the sample rate. The size check above asks for over a
            // second of sound: 44,100 x 2 channels x 2 bytes = 176,400.
            EXPECT_EQ(le32(r.out, 24), 44100u);
            e2e::track dts = disc_layout()[DTS_TRACK - 1];
            // The raw file of the same run must hold the sectors as they are on the disc, while
            // the WAV beside it holds decoded sound.
            EXPECT_TRUE(same_bytes(image_sectors(dts.start, delivered_sectors(dts.sectors)),
                                   read_file(dir + "/dts.raw")));
            // Removed so that the check after the loop can demand an empty folder.
            std::remove((dir + "/dts.raw").c_str());
        }
    }
    EXPECT_TRUE(files_in(dir).empty());
}

// Standard output that is a regular file can be rewritten: the header gets the final sizes.
TEST(Outputs, StandardOutputIntoAFileGetsTheFinalHeader)
{
    const std::string dir = work_dir();
    // The DTS track again, whose decoded length is not known beforehand: through a pipe its header
    // keeps the largest sizes.
    auto r = run_play(dir, with_disc({"--out", "-", "D:\\Track07.cda"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string path = dir + "/captured.wav";
    // The captured output goes back to disk because read_wav() takes a path.
    write_file(path, r.out);
    wav_file w = read_wav(path);
    EXPECT_TRUE(w.valid);
    EXPECT_GT(w.data.size(), 176400u);
}

// Reads a FIFO to its end in the background, from before the writer opens it.
class fifo_reader {
public:
    // The FIFO must exist already. finish() must be called before the object goes, since
    // destroying a thread that was not joined ends the program.
    explicit fifo_reader(const std::string &path) : path_(path)
    {
        // Opening a FIFO for reading blocks until a writer opens it, so it cannot be done on the
        // test's own thread, which has yet to start that writer.
        thread_ = std::thread([this] {
            int fd = open(path_.c_str(), O_RDONLY);
            if (fd < 0)
                return;
            char buf[65536];
            // read() gives 0 once the last writer has closed the FIFO, which ends the loop; an
            // error ends it too.
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
                bytes_.insert(bytes_.end(), buf, buf + n);
            close(fd);
        });
    }
    // Waits for the end; a writer that never came is stood in for, so that it ends.
    std::vector<uint8_t> finish()
    {
        // If the thread still waits in open(), this lets it through to an immediate end of file.
        // If it has finished, nobody reads the FIFO and O_NONBLOCK makes the open fail at once
        // instead of hanging.
        int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        // After the join nothing else touches bytes_, which is why it needs no lock.
        thread_.join();
        return bytes_;
    }

private:
    std::string path_;
    // Started in the constructor's body, not its initialiser list: bytes_ is declared after it and
    // would not exist yet.
    std::thread thread_;
    std::vector<uint8_t> bytes_;
};

TEST(Outputs, AFifoIsWrittenInPlaceForItsReader)
{
    const std::string dir = work_dir();
    const std::vector<uint8_t> track = long_track_bytes();
    for (const char *option : {"--raw", "--out"}) {
        SCOPED_TRACE(option);
        std::string fifo = dir + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        fifo_reader reader(fifo);
        auto r = run_play(dir, with_disc({option, fifo, LONG_TRACK_FILE}));
        // Comes before the first ASSERT, which would otherwise return with the reader's thread
        // still running.
        std::vector<uint8_t> got = reader.finish();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("wrote " + fifo), std::string::npos) << r.err;
        if (std::string(option) == "--raw") {
            EXPECT_TRUE(same_bytes(track, got));
        } else {
            // An ASSERT, since std::equal would read past the end of a shorter result. The 44
            // bytes are the WAV header.
            ASSERT_EQ(got.size(), 44 + track.size());
            EXPECT_TRUE(std::equal(track.begin(), track.end(), got.begin() + 44));
        }
        // Still a FIFO: cda-play did not rename a finished file over it, which would have left the
        // reader with nothing.
        EXPECT_EQ(kind_of(fifo), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(names_in(dir), std::set<std::string>{"fifo"});
        std::remove(fifo.c_str());
    }
}

// Tries up to 1,000 times, 10 ms apart, so it gives up after some ten seconds and returns false.
// The condition is tested before the first sleep, and not again once it has held.
bool wait_for(const std::function<bool()> &condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// cda-play writes the WAV file under its temporary name and the raw bytes into a FIFO;
// each signal stops it there: the exit status names it, the temporary file goes and the
// WAV file keeps what it held.
TEST(Outputs, EverySignalRemovesTheTemporaryFile)
{
    const std::string dir = work_dir();
    struct signal_case {
        const char *name;
        int signal;
        bool reader;  // else the signal comes while cda-play waits for the FIFO's reader
    };
    // clang-format off
    const signal_case cases[] = {
        {"SIGHUP", SIGHUP, true},
        {"SIGINT", SIGINT, true},
        {"SIGTERM", SIGTERM, true},
        {"SIGPIPE", SIGPIPE, true},  // the reader goes away
        {"SIGINT", SIGINT, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.reader ? " while writing" : " while waiting for the FIFO's reader"));
        // stderr goes beside the folder and not into it, so that the folder's list of names stays
        // exact.
        std::string wav = dir + "/out.wav", fifo = dir + "/fifo", err = dir + ".stderr";
        write_file(wav, BEFORE);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        std::string cmd =
            play_command(dir, with_disc({"--out", wav, "--raw", fifo, LONG_TRACK_FILE})) + " 2>" +
            quote(err);
        const char *argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        // The test may run where these are ignored (a background job): cda-play would
        // keep them so.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals, none;
        sigemptyset(&signals);
        sigemptyset(&none);
        for (int s : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
            sigaddset(&signals, s);
        // Ignored and blocked signals both outlive exec, so both are reset in the child.
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Without these flags posix_spawn disregards the two sets given above.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid;
        int spawned =
            posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char **>(argv), environ);
        posix_spawnattr_destroy(&attributes);
        // posix_spawn returns the error number itself and does not report through errno.
        ASSERT_EQ(spawned, 0);
        int fd = -1;
        if (c.reader) {
            // Read a little, then let the FIFO fill up so that cda-play waits in a write.
            fd = open(fifo.c_str(), O_RDONLY);
            // The open returned because cda-play opened the FIFO's other end, and the read below
            // waits for its first bytes, so by then writing has begun.
            ASSERT_GE(fd, 0);
            char some[4096];
            EXPECT_GT(read(fd, some, sizeof some), 0);
        }
        // A signal sent before the temporary file exists would prove nothing about its removal.
        EXPECT_TRUE(wait_for([&] { return has_temporary(dir); }));
        // Closing the one reading end makes cda-play's own write raise SIGPIPE, so no signal is
        // sent by hand.
        if (c.signal == SIGPIPE)
            close(fd);
        else
            kill(pid, c.signal);
        int status = 0;
        // Polls with WNOHANG because a plain waitpid would hang the test if cda-play outlived the
        // signal. In that case it is killed and reaped below, so that nothing runs on into the
        // next row.
        if (!wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            ADD_FAILURE() << "cda-play went on after the signal";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // Closed after cda-play has ended: earlier, its blocked write would raise SIGPIPE and hide
        // the signal under test.
        if (fd >= 0 && c.signal != SIGPIPE)
            close(fd);
        EXPECT_TRUE(WIFEXITED(status));
        // The shell's convention, given by an ordinary exit: SIGINT, 2, becomes 130 and SIGTERM,
        // 15, becomes 143.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        std::string message = text_of(err);
        EXPECT_EQ(message.rfind(std::string("cda-play: stopped by ") + c.name + " at sector ", 0),
                  0u)
            << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(text_of(wav), BEFORE);
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"fifo", "out.wav"}));
        std::remove(fifo.c_str());
        std::remove(err.c_str());
    }
}

// A terminal whose output the test reads as it comes, from the other end of a
// pseudo-terminal: a writer never waits on it.
class terminal {
public:
    // On failure path_ stays empty and no thread starts, which is how callers learn that there is
    // no terminal. O_NOCTTY keeps it from becoming the test's controlling terminal.
    terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        path_ = ptsname(master_);
        // Held open, so that the terminal stays when a writer closes it.
        held_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
        reader_ = std::thread([this] {
            for (;;) {
                pollfd p{master_, POLLIN, 0};
                // done_ is looked at when 100 ms pass without output, so what is still queued gets
                // read before the thread ends.
                if (poll(&p, 1, 100) <= 0) {
                    if (done_)
                        return;
                    continue;
                }
                char buf[4096];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0)
                    return;
                shown_.append(buf, static_cast<size_t>(n));
            }
        });
    }
    ~terminal()
    {
        // Joins first, so that the thread does not poll a descriptor that is closed below. A
        // second call is harmless: the thread is no longer joinable.
        finish();
        for (int fd : {held_, master_})
            if (fd >= 0)
                close(fd);
    }
    // The thread holds `this` and the object owns two descriptors, so a copy would close them
    // twice.
    terminal(const terminal &) = delete;
    terminal &operator=(const terminal &) = delete;

    // Empty where this system gives none.
    const std::string &path() const { return path_; }
    // What it showed, once every writer is done.
    const std::string &finish()
    {
        // Ends the reading for good: what a writer sends later is not collected, so call this
        // after the last run.
        done_ = true;
        if (reader_.joinable())
            reader_.join();
        return shown_;
    }

private:
    int master_ = -1, held_ = -1;
    std::string path_;
    // Atomic because both threads use it while the reader runs; shown_ is left to the reader until
    // the join.
    std::atomic<bool> done_{false};
    std::thread reader_;
    std::string shown_;
};

// Standard output that takes nothing: a full device, a closed descriptor, a terminal (for
// audio). One line says why, and the status is 1.
TEST(Outputs, StandardOutputThatTakesNothingIsNamed)
{
    const std::string dir = work_dir();
    terminal tty;
    struct stdout_case {
        const char *name;
        std::vector<std::string> args;
        std::string shell;
        std::string reason;
    };
    const std::string full = "No space left on device", closed = "Bad file descriptor",
                      on_terminal = "it is a terminal (redirect it to a file or a pipe)";
    // The shell changes its own descriptor 1 with `exec` and cda-play inherits it. Writes to
    // /dev/full fail for want of space, and writes to a closed descriptor fail as a bad one.
    const std::string into_full = "exec >/dev/full", close_it = "exec >&-",
                      onto_terminal = "exec >" + quote(tty.path());
    // clang-format off
    const stdout_case cases[] = {
        {"--help into /dev/full", {"--help"}, into_full, full},
        {"--help, closed", {"--help"}, close_it, closed},
        {"--version into /dev/full", {"--version"}, into_full, full},
        {"--version, closed", {"--version"}, close_it, closed},
        {"--list into /dev/full", with_disc({"--list", "D:"}), into_full, full},
        {"--list --json, closed", with_disc({"--list", "--json", "D:"}), close_it, closed},
        {"--info into /dev/full", with_disc({"--info", LONG_TRACK_FILE}), into_full, full},
        {"--info, closed", with_disc({"--info", LONG_TRACK_FILE}), close_it, closed},
        {"--raw -, closed", with_disc({"--raw", "-", LONG_TRACK_FILE}), close_it, closed},
        {"--raw - onto a terminal", with_disc({"--raw", "-", LONG_TRACK_FILE}), onto_terminal, on_terminal},
        {"--out - onto a terminal", with_disc({"--out", "-", LONG_TRACK_FILE}), onto_terminal, on_terminal},
    };
    // clang-format on
    std::string not_run;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a terminal, onto_terminal redirects to an empty name, so these rows must not
        // run.
        if (c.shell == onto_terminal && tty.path().empty()) {
            not_run += std::string("; ") + c.name + ": no terminal to be had here";
            continue;
        }
        auto r = run_play(dir, c.args, "", c.shell);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cda-play: cannot write to standard output: " + c.reason + "\n");
        EXPECT_TRUE(files_in(dir).empty());
    }
    if (!tty.path().empty()) {
        // A descriptor's name for the terminal, and the terminal's own name.
        for (const auto &[target, shell] :
             {std::pair<std::string, std::string>{"/dev/stdout", onto_terminal},
              {tty.path(), ""}}) {
            SCOPED_TRACE(target);
            // A target given by name is refused under that name, where "-" is reported as standard
            // output. The second pair redirects nothing: the terminal's path alone must be
            // recognised.
            auto r = run_play(dir, with_disc({"--raw", target, LONG_TRACK_FILE}), "", shell);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "cda-play: cannot write '" + target + "': " + on_terminal + "\n");
        }
        // No audio reached the terminal in these runs or in the table's rows. finish() waits here
        // because no later run uses it.
        EXPECT_TRUE(tty.finish().empty());
    }
    if (!not_run.empty())
        GTEST_SKIP() << "rows not run here" << not_run;
}

// On a terminal, --rip-all's progress bar says which track it is on.
TEST(Outputs, TheProgressBarOfRipAllNamesTheTrack)
{
    const std::string dir = work_dir();
    terminal tty;
    if (tty.path().empty())
        GTEST_SKIP() << "no terminal to be had here";
    // stderr goes to the terminal, so the progress bar is shown and the failure messages below
    // print `shown` in place of r.err.
    auto r =
        run_play(dir, with_disc({"--rip-all", "rips", "D:"}), "", "exec 2>" + quote(tty.path()));
    const std::string &shown = tty.finish();
    EXPECT_EQ(r.status, 0) << shown;
    // The bar is redrawn over itself with a carriage return, so "\r" before "track" shows that the
    // line begins with the track's number, here at its first moment, 00:00.
    for (int n : {1, LONG_TRACK, DTS_TRACK})
        EXPECT_NE(shown.find("\rtrack " + std::to_string(n) + " 00:00"), std::string::npos)
            << shown;
}

}  // namespace

namespace {

// A player reading cda-play's pipe gets each packet as it is written, not once a buffer
// has filled (its first sound would wait 1.5 s of audio); a file still gets whole writes.
TEST(Outputs, APacketLeavesForAPipeAtOnceAndAFileKeepsWholeWrites)
{
    const std::vector<char> packet(9408, 'p');
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    struct output_case {
        const char *name;
        std::string target;
        // The bytes the target shows after one packet.
        std::function<size_t()> shown;
        size_t want;
    };
    const std::string file = work_dir() + "/one-packet.raw";
    const output_case cases[] = {
        {"pipe", "/dev/fd/" + std::to_string(ends[1]),
         [&] {
             int n = 0;
             return ioctl(ends[0], FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
         },
         packet.size()},
        {"file", file,
         [&] {
             // The temporary file beside it, the only one in its folder but the target.
             struct stat st;
             for (const std::string &name : names_in(work_dir()))
                 if (name.rfind(".cda-play-", 0) == 0 &&
                     stat((work_dir() + "/" + name).c_str(), &st) == 0)
                     return static_cast<size_t>(st.st_size);
             return size_t{99};
         },
         0},
    };
    for (const output_case &c : cases) {
        SCOPED_TRACE(c.name);
        cda_play::output_file out;
        std::string error;
        ASSERT_TRUE(out.open(c.target, &error)) << error;
        ASSERT_TRUE(out.write(packet.data(), packet.size(), &error)) << error;
        EXPECT_EQ(c.shown(), c.want);
        ASSERT_TRUE(out.close(&error)) << error;
    }
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
