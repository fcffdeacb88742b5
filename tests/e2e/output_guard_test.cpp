// What cda-play will not harm when it writes: the files the disc is read from, what a
// descriptor such as /dev/stdout already holds, a file its user may not write, and the
// owner, mode and other names of a file it replaces.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "disc_files.h"
#include "disc_image.h"
#include "e2e_support.h"

namespace {

using namespace e2e;

constexpr uint32_t TRACK_SECTORS = 400;
constexpr uid_t NOBODY = 65534;

// Two tracks of pattern sectors in the folder `name` of the test's own: disc.bin under
// disc.cue and under disc.toc, and one WAVE file a track (track01.wav, track02.wav) under
// album.cue. The folder's path.
std::string write_images(const std::string &name)
{
    cda_test::image_dir images(name);
    std::vector<uint8_t> bin = cda_mkdisc::pattern_sectors(0, 2 * TRACK_SECTORS);
    images.write("disc.bin", bin);
    std::vector<cda_mkdisc::cue_track> tracks = {{0}, {TRACK_SECTORS}};
    images.write("disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, tracks));
    images.write("disc.toc", cda_test::cdrdao_toc("disc.bin", tracks, 2 * TRACK_SECTORS));
    std::string album;
    for (int n = 1; n <= 2; ++n) {
        auto begin = bin.begin() + (n - 1) * TRACK_SECTORS * SECTOR_BYTES;
        std::vector<uint8_t> samples(begin, begin + TRACK_SECTORS * SECTOR_BYTES);
        std::string name = "track0" + std::to_string(n) + ".wav";
        images.write(name, cda_test::wave_file(samples));
        album += "FILE \"" + name + "\" WAVE\n  TRACK 0" + std::to_string(n) +
                 " AUDIO\n    INDEX 01 00:00:00\n";
    }
    images.write("album.cue", album);
    return images.path();
}

// Every name of a folder with the bytes of its file (none for a folder).
std::map<std::string, std::vector<uint8_t>> contents_of(const std::string &dir)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto &name : files_in(dir))
        files[name] = std::filesystem::is_directory(dir + "/" + name) ? std::vector<uint8_t>{}
                                                                      : read_file(dir + "/" + name);
    return files;
}

TEST(OutputGuard, AFileTheDiscIsReadFromIsNeverWritten)
{
    struct guard_case {
        const char *name;
        std::vector<std::string> args;
        std::string shell;  // runs before cda-play, in its folder
        std::string env;
        const char *refused;  // the output the message names
    };
    const std::string T1 = "D:\\Track01.cda";
    // clang-format off
    const guard_case cases[] = {
        {"--raw over the image's data", {"--drive", "D=disc.cue", "--raw", "disc.bin", T1}, "", "", "'disc.bin'"},
        {"--out over the sheet", {"--drive", "D=disc.cue", "--out", "disc.cue", T1}, "", "", "'disc.cue'"},
        {"through a symbolic link", {"--drive", "D=disc.cue", "--raw", "link.bin", T1}, "ln -s disc.bin link.bin", "",
         "'link.bin'"},
        {"through a hard link", {"--drive", "D=disc.cue", "--out", "hard.cue", T1}, "ln disc.cue hard.cue", "",
         "'hard.cue'"},
        {"by another path", {"--drive", "D=disc.cue", "--raw", "sub/../disc.bin", T1}, "mkdir sub", "",
         "'sub/../disc.bin'"},
        {"standard output appended to the image's data", {"--drive", "D=disc.cue", "--raw", "-", T1},
         "exec >>disc.bin", "", "to standard output"},
        {"/dev/stdout appended to the image's data", {"--drive", "D=disc.cue", "--out", "/dev/stdout", T1},
         "exec >>disc.bin", "", "'/dev/stdout'"},
        {"a drive from the environment", {"--raw", "disc.bin", T1}, "", "CDA_DRIVE_D=disc.cue", "'disc.bin'"},
        {"a cdrdao table's file", {"--drive", "D=disc.toc", "--out", "disc.bin", T1}, "", "", "'disc.bin'"},
        {"a .bin given as the source, its sheet beside it", {"--drive", "D=disc.bin", "--out", "disc.cue", T1}, "", "",
         "'disc.cue'"},
        {"a cooked data track's file, which only takes its place", {"--drive", "D=mixed.cue", "--out", "data.iso",
         "D:\\Track02.cda"}, "head -c 307200 /dev/zero >data.iso && printf 'FILE \"data.iso\" BINARY\\n  TRACK 01 "
         "MODE1/2048\\n    INDEX 01 00:00:00\\nFILE \"disc.bin\" BINARY\\n  TRACK 02 AUDIO\\n    INDEX 01 "
         "00:00:00\\n' >mixed.cue", "", "'data.iso'"},
        {"--rip-all into the folder of a sheet of one WAVE file a track", {"--drive", "D=album.cue", "--rip-all", ".",
         "D:"}, "", "", "'./track01.wav'"},
        {"--rip-all whose .raw file is the image's data", {"--drive", "D=raw.cue", "--rip-all", ".", "--raw-files",
         "D:"}, "mv disc.bin track02.raw && sed s/disc.bin/track02.raw/ disc.cue >raw.cue", "", "'./track02.raw'"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = write_images(std::to_string(&c - cases));
        std::string prepare = "cd " + quote(dir) + " && " + (c.shell.empty() ? "true" : c.shell);
        if (c.shell.rfind("exec", 0) != 0) {
            ASSERT_EQ(std::system(prepare.c_str()), 0) << prepare;
        }
        auto before = contents_of(dir);
        auto r = run_play(dir, c.args, c.env, c.shell.rfind("exec", 0) == 0 ? c.shell : "");
        EXPECT_EQ(r.status, 1);
        const std::string start = std::string("cda-play: cannot write ") + c.refused + ": it is '";
        EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
        const std::string end = "', which the disc in D: is read from\n";
        EXPECT_EQ(r.err.size() > end.size() ? r.err.substr(r.err.size() - end.size()) : "", end)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(contents_of(dir) == before) << "the folder changed";
    }
}

// A name of one of cda-play's descriptors is written through it, at its place and in its
// mode, as "-" is: what the shell wrote before and after stays.
TEST(OutputGuard, ANameOfADescriptorIsWrittenThroughIt)
{
    const std::string dir = work_dir();
    track t = disc_layout()[LONG_TRACK - 1];
    const std::vector<uint8_t> bytes = image_sectors(t.start, delivered_sectors(t.sectors));
    const std::string track_text(bytes.begin(), bytes.end());
    struct descriptor_case {
        const char *name;
        const char *option;
        const char *path;
        // The shell around cda-play, "{}" standing for it; its output goes to out.
        std::string shell;
        std::string before;  // what out holds first
        std::string expected;  // what out holds after, where not a WAV file
    };
    // clang-format off
    const descriptor_case cases[] = {
        {"/dev/stdout between two lines", "--raw", "/dev/stdout", "{ echo before; {}; echo after; } >out", "",
         "before\n" + track_text + "after\n"},
        {"/dev/stdout appended to a file", "--raw", "/dev/stdout", "{} >>out", "kept\n", "kept\n" + track_text},
        {"/dev/fd/3 appended to a file", "--raw", "/dev/fd/3", "{} 3>>out", "kept\n", "kept\n" + track_text},
        {"/proc/self/fd/3 after a line", "--raw", "/proc/self/fd/3", "{ echo before >&3; {}; } 3>out", "",
         "before\n" + track_text},
        {"a WAV file on /dev/stdout after a line: its header rewritten where it starts", "--out", "/dev/stdout",
         "{ echo before; {}; } >out", "", ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir + "/out";
        write_file(out, c.before);
        std::string play =
            play_command(dir, with_disc({c.option, c.path, "D:\\Track02.cda"})) + " 2>err";
        std::string shell = c.shell;
        shell.replace(shell.find("{}"), 2, "(" + play + ")");
        std::string cmd = "cd " + quote(dir) + " && " + shell;
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text_of(dir + "/err");
        EXPECT_NE(text_of(dir + "/err").find(std::string("; wrote ") + c.path + "\n"),
                  std::string::npos)
            << text_of(dir + "/err");
        EXPECT_FALSE(has_temporary(dir));
        std::string got = text_of(out);
        if (!c.expected.empty()) {
            EXPECT_TRUE(got == c.expected) << got.size() << " bytes, not " << c.expected.size();
        } else {
            ASSERT_EQ(got.rfind("before\n", 0), 0u);
            write_file(dir + "/tail.wav", got.substr(7));
            wav_file w = read_wav(dir + "/tail.wav");
            EXPECT_TRUE(w.valid);
            EXPECT_TRUE(w.data == bytes);
        }
        for (const char *name : {"err", "out", "tail.wav"})
            std::remove((dir + "/" + name).c_str());
    }
}

struct file_state {
    uid_t owner;
    gid_t group;
    mode_t mode;
    ino_t inode;
};

file_state state_of(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
}

// A regular file is written as the shell's '>' would let its user write it: refused where
// they may not, its owner, group and mode kept, its other names kept with it; where a new
// file cannot take its place, it is written in place. The cases run as root and as nobody.
TEST(OutputGuard, AFileIsWrittenAsItsUserMayWriteIt)
{
    if (getuid() != 0)
        GTEST_SKIP() << "the cases need root, to run as root and as another user";
    // A build below a folder only root may enter (such as /root) is out of nobody's reach.
    std::string reach = "setpriv --reuid=65534 --regid=65534 --clear-groups test -r " +
                        quote(image_path("disc.bin")) + " -a -x " + quote(CDA_PLAY);
    if (std::system(reach.c_str()) != 0)
        GTEST_SKIP() << "nobody cannot reach the build's images and cda-play from here";
    const std::string root = work_dir();
    track t = disc_layout()[LONG_TRACK - 1];
    const std::vector<uint8_t> bytes = image_sectors(t.start, delivered_sectors(t.sectors));
    const std::string before = "what was there before";
    enum outcome { refused, replaced, in_place };
    struct write_case {
        const char *name;
        bool as_nobody;
        outcome result;
        // Makes the target in `dir` and gives the path cda-play writes.
        std::function<std::string(const std::string &dir)> prepare;
        const char *option;
        std::string message;  // the end of stderr; "{}" the target
        std::function<void(const std::string &dir, const std::string &target)> check;
    };
    auto holds = [&](const std::string &path) {
        auto got = read_file(path);
        if (got.size() == bytes.size())
            return got == bytes;
        wav_file w = read_wav(path);
        return w.valid && w.data == bytes;
    };
    auto file = [&](const std::string &path, mode_t mode, uid_t owner) {
        write_file(path, before);
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    };
    // clang-format off
    const write_case cases[] = {
        {"a read-only file of the user's: refused, as the shell refuses it", true, refused,
         [&](const std::string &d) { return file(d + "/out.raw", 0444, NOBODY); }, "--raw",
         "cda-play: cannot write '{}': Permission denied\n",
         [&](const std::string &, const std::string &path) { EXPECT_EQ(text_of(path), before); }},
        {"another user's file: replaced, its owner, group and mode kept", false, replaced,
         [&](const std::string &d) { return file(d + "/out.raw", 0640, NOBODY); }, "--raw", "wrote {}\n",
         [&](const std::string &, const std::string &path) {
             EXPECT_TRUE(holds(path));
             file_state s = state_of(path);
             EXPECT_EQ(s.owner, NOBODY);
             EXPECT_EQ(s.group, NOBODY);
             EXPECT_EQ(s.mode, 0640u);
         }},
        {"a file with another name: written in place, both names hold the rip", false, in_place,
         [&](const std::string &d) {
             file(d + "/out.wav", 0604, 0);
             EXPECT_EQ(link((d + "/out.wav").c_str(), (d + "/other.wav").c_str()), 0);
             return d + "/out.wav";
         }, "--out", "wrote {}\n",
         [&](const std::string &d, const std::string &path) {
             EXPECT_TRUE(holds(path));
             EXPECT_EQ(state_of(path).inode, state_of(d + "/other.wav").inode);
             EXPECT_EQ(state_of(path).mode, 0604u);
         }},
        {"a writable file in a folder that takes no new file: written in place", true, in_place,
         [&](const std::string &d) { return file(d + "/out.raw", 0644, NOBODY); }, "--raw", "wrote {}\n",
         [&](const std::string &, const std::string &path) {
             EXPECT_TRUE(holds(path));
             EXPECT_EQ(state_of(path).owner, NOBODY);
         }},
        {"a new file in a folder that takes none: refused, naming the folder", true, refused,
         [&](const std::string &d) { return d + "/new.raw"; }, "--raw",
         "cda-play: cannot write '{}': cannot make a file in the folder '{dir}': Permission denied\n",
         [&](const std::string &, const std::string &path) { EXPECT_FALSE(std::filesystem::exists(path)); }},
        {"another user's file the user may write: written in place, its owner kept", true, in_place,
         [&](const std::string &d) {
             EXPECT_EQ(chown(d.c_str(), NOBODY, NOBODY), 0);
             return file(d + "/out.raw", 0666, 0);
         }, "--raw", "wrote {}\n",
         [&](const std::string &, const std::string &path) {
             EXPECT_TRUE(holds(path));
             EXPECT_EQ(state_of(path).owner, 0u);
         }},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        std::string target = c.prepare(dir);
        file_state first = state_of(target);
        // env runs setpriv, which runs cda-play as nobody.
        auto r = run_play(dir, with_disc({c.option, target, "D:\\Track02.cda"}),
                          c.as_nobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
        std::string message = c.message;
        message.replace(message.find("{}"), 2, target);
        if (message.find("{dir}") != std::string::npos)
            message.replace(message.find("{dir}"), 5, dir);
        EXPECT_EQ(r.status, c.result == refused ? 1 : 0) << r.err;
        ASSERT_GE(r.err.size(), message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
        EXPECT_FALSE(has_temporary(dir));
        c.check(dir, target);
        if (c.result != refused) {
            EXPECT_EQ(state_of(target).inode == first.inode, c.result == in_place);
        }
    }
}

}  // namespace
