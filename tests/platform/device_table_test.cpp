/*
 * Tests the table of drive letters and handles through calls shaped like those of Win32, and the
 * opening of drives from disc image files. The first group mounts drives held in memory, opens
 * them by device path and checks that requests reach the right drive, or none, and that handles
 * are closed again. The second writes images and sheets to a temporary folder, opens them directly
 * or through environment variables, and compares the table of contents, the sectors read or the
 * error message. Mounts, handles, environment variables and the limit on open files belong to the
 * process, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "device_layer.h"
#include "disc_files.h"
#include "memory_drive.h"
#include "scoped_handle.h"

namespace cda_platform {
namespace {

using cda_test::fifo_release;
using cda_test::image_dir;
using cda_test::nero_image;
using cda_test::read_one_sector;
using cda_test::scoped_handle;
using cda_test::wave_file;

// Opens for reading with the arguments these tests share. The caller has to close the handle; a
// path that does not open gives INVALID_HANDLE_VALUE and not null.
HANDLE open_device_handle(const char *path)
{
    return create_file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
}

// Mounts a new disc as M: for each test and checks afterwards that the test closed its handles.
// TearDown runs when the locals of the test body are gone, so a scoped_handle there has closed by
// then.
class DeviceTable : public ::testing::Test {
protected:
    void SetUp() override { mount('M', disc_); }
    void TearDown() override
    {
        unmount_all();
        // Unmounting leaves open handles alive, so the count still shows a handle that a test
        // forgot.
        EXPECT_EQ(open_handle_count(), 0);
    }

    // Sends the request for the table of contents by way of the handle, so it also tells whether a
    // handle is still good. On false `toc` must not be used.
    bool read_toc(HANDLE handle, CDROM_TOC *toc)
    {
        return device_io_control(handle, IOCTL_CDROM_READ_TOC, nullptr, 0, toc, sizeof *toc,
                                 nullptr) != 0;
    }

    // Track 1 is sectors 0 to 99, track 2 is 100 to 149. Kept by its own type and not as a
    // cd_drive, because the tests ask it for the calls and handles it has seen.
    std::shared_ptr<memory_drive> disc_ = make_pattern_disc({100, 50});
};

TEST_F(DeviceTable, OnlyAMountedDriveDeviceOpens)
{
    struct path_case {
        const char *path;
        bool opens;
    };
    // clang-format off
    constexpr path_case cases[] = {
        {"\\\\.\\M:", true},
        {"\\\\.\\m:", true},
        {"\\\\.\\N:", false},     // nothing mounted
        {"\\\\.\\M:\\", false},   // the root folder, not the device
        {"\\\\.\\M", false},
        {"M:", false},
        {"\\\\?\\M:", false},
        {"//./M:", false},
        {"\\\\.\\@:", false},
        {"", false},
    };
    // clang-format on
    for (const path_case &c : cases) {
        SCOPED_TRACE(c.path);
        // Forgets the calls of the cases before, so that those seen below belong to this path
        // alone.
        disc_->clear_calls();
        scoped_handle handle(open_device_handle(c.path));
        EXPECT_EQ(handle.valid(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(handle.get(), INVALID_HANDLE_VALUE);
            // A refused path must not touch the mounted drive, even where it names the letter M.
            EXPECT_TRUE(disc_->calls().empty());
        }
    }
    EXPECT_EQ(open_device_handle(nullptr), INVALID_HANDLE_VALUE);
}

// Two handles on one drive live and die apart: closing the first must leave the second working,
// and closing the first again must fail without harm to the second.
TEST_F(DeviceTable, HandlesAreDistinctAndDieOnce)
{
    HANDLE first = open_device_handle("\\\\.\\M:");
    HANDLE second = open_device_handle("\\\\.\\M:");
    for (HANDLE h : {first, second}) {
        // Null and INVALID_HANDLE_VALUE both stand for no handle with callers, so neither may be
        // given out.
        EXPECT_NE(h, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(open_handle_count(), 2);
    // The table and the drive count on their own, and the two have to agree: each handle opened is
    // one the drive was told of.
    EXPECT_EQ(disc_->open_handles(), 2);

    EXPECT_TRUE(close_handle(first));
    // Clears what the opening and closing caused, so a call recorded after this can only come from
    // the dead handle.
    disc_->clear_calls();
    CDROM_TOC toc;
    EXPECT_FALSE(read_toc(first, &toc));
    EXPECT_FALSE(close_handle(first));
    EXPECT_TRUE(disc_->calls().empty()) << "a closed handle reaches no drive";
    EXPECT_TRUE(read_toc(second, &toc));

    HANDLE third = open_device_handle("\\\\.\\M:");
    // Compared with the live handle only. Whether the value of the closed one comes back is left
    // open here.
    EXPECT_NE(third, second);
    EXPECT_TRUE(close_handle(second));
    EXPECT_TRUE(close_handle(third));
    EXPECT_EQ(open_handle_count(), 0);
    EXPECT_EQ(disc_->open_handles(), 0);
}

TEST_F(DeviceTable, UnknownHandlesFailAndReachNoDrive)
{
    int somewhere = 0;
    // The third is the address of a real variable that was never given out as a handle, so being
    // neither null nor INVALID_HANDLE_VALUE is not enough to be accepted.
    for (HANDLE h : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, HANDLE(&somewhere)}) {
        CDROM_TOC toc;
        EXPECT_FALSE(read_toc(h, &toc));
        EXPECT_FALSE(close_handle(h));
    }
    // The disc is new for this test and nothing was opened on it, so there is no need to clear the
    // record first.
    EXPECT_TRUE(disc_->calls().empty());
}

// A handle is tied to the drive and not to the letter. Mounting another disc on the letter, or
// unmounting it, changes what the next open finds and leaves open handles as they were.
TEST_F(DeviceTable, HandlesStayWithTheDriveTheyWereOpenedOn)
{
    scoped_handle old_disc(open_device_handle("\\\\.\\M:"));
    // Its one track has the number 9, so FirstTrack tells the two discs apart.
    auto other = make_pattern_disc({7}, 9);
    // The lower-case letter means the same place as 'M', so this replaces the fixture's disc.
    mount('m', other);
    scoped_handle new_disc(open_device_handle("\\\\.\\M:"));
    CDROM_TOC toc;
    ASSERT_TRUE(read_toc(old_disc.get(), &toc));
    EXPECT_EQ(toc.FirstTrack, 1);
    ASSERT_TRUE(read_toc(new_disc.get(), &toc));
    EXPECT_EQ(toc.FirstTrack, 9);

    unmount('M');
    EXPECT_EQ(open_device_handle("\\\\.\\M:"), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(read_toc(new_disc.get(), &toc));
    // Closed by hand so that the count on the drive can be checked, after its letter is already
    // gone.
    new_disc.reset();
    EXPECT_EQ(other->open_handles(), 0);
}

// The functions under their Win32 names must work on the same table as the calls used elsewhere:
// M: was mounted by the fixture, not through them.
TEST_F(DeviceTable, Win32EntryPointsServeTheTable)
{
    HANDLE handle =
        CreateFileA("\\\\.\\M:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    RAW_READ_INFO info{};
    // A raw read gives its offset in units of 2,048 bytes, although each sector returns 2,352.
    // Thus 99 * 2048 means sector 99, the last of track 1.
    info.DiskOffset.QuadPart = 99 * 2048;
    info.SectorCount = 1;
    info.TrackMode = CDDA;
    std::vector<uint8_t> out(SECTOR_BYTES);
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(handle, IOCTL_CDROM_RAW_READ, &info, sizeof info, out.data(),
                                SECTOR_BYTES, &returned, nullptr));
    EXPECT_EQ(returned, SECTOR_BYTES);
    // The byte's value depends on the sector and on the place in it, so a read from a neighbouring
    // sector would be noticed.
    EXPECT_EQ(out[5], pattern_byte(99, 5));
    // Closed by hand and not by a scoped_handle, since the second close has to be seen to fail.
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(CloseHandle(handle));
}

// The name is "Track", exactly two digits and ".cda" in the root folder, in either case and with
// either slash. The number also has to be a track of the mounted disc.
TEST_F(DeviceTable, TrackFileNames)
{
    struct name_case {
        const char *path;
        bool found;
    };
    // clang-format off
    constexpr name_case cases[] = {
        {"M:\\Track01.cda", true},
        {"m:\\TRACK02.CDA", true},
        {"M:/track01.cda", true},
        {"M:\\Track03.cda", false},  // two tracks on the disc
        {"M:\\Track1.cda", false},
        {"M:\\Track001.cda", false},
        {"M:Track01.cda", false},
        {"M:\\Track01.wav", false},
        {"M:\\Track0a.cda", false},
        {"M:\\Track01.cda ", false},
        {"M:\\Song01.cda", false},
        {"N:\\Track01.cda", false},  // nothing mounted
        {"", false},
    };
    // clang-format on
    uint8_t file[44];
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(track_file(c.path, file), c.found);
    }
    EXPECT_FALSE(track_file(nullptr, file));
    EXPECT_EQ(open_handle_count(), 0) << "track files open no device";
}

TEST_F(DeviceTable, TrackFilesOfADiscStartingLate)
{
    // Track 4 first, at sector 150; track 5 a data track.
    auto disc = std::make_shared<memory_drive>(4, std::vector<track_layout>{{150}, {400, true}},
                                               std::vector<uint8_t>(600 * SECTOR_BYTES));
    // A second letter beside the fixture's M:; unmount_all in TearDown takes both away.
    mount('L', disc);
    uint8_t file[44];
    ASSERT_TRUE(track_file("L:\\Track04.cda", file));
    // Bytes 22 to 43 of the file: track, serial, start, length, then start and length as frame,
    // second, minute. Track 4 runs from 150 to 400, so its length is 250. The start as a time
    // counts the 150 frames before sector 0: 300 frames are 4 seconds. The length does not: 250
    // frames are 3 seconds and 25 frames.
    std::vector<uint8_t> fields = {
        4, 0, /* serial */ 0, 0, 0, 0, 150, 0, 0, 0, 250, 0, 0, 0, 0, 4, 0, 0, 25, 3, 0, 0};
    // The serial's value is not fixed by this test, so it is copied from the result into the
    // expected bytes. Offset 24 of the file is offset 2 here.
    std::memcpy(fields.data() + 2, file + 24, 4);
    EXPECT_EQ(std::vector<uint8_t>(file + 22, file + 44), fields);
    EXPECT_FALSE(track_file("L:\\Track05.cda", file)) << "a data track has no track file";

    // Asks for the same file again into another buffer: with the same disc in the drive the serial
    // must not change from call to call.
    uint8_t again[44];
    ASSERT_TRUE(track_file("L:\\Track04.cda", again));
    EXPECT_EQ(std::memcmp(file + 24, again + 24, 4), 0) << "a stable serial";
}

// A device may return any table: track files must stay within it.
TEST_F(DeviceTable, TrackFilesOfRandomTables)
{
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 random(11);
    for (int n = 0; n < 2000; n++) {
        CDROM_TOC toc;
        auto *bytes = reinterpret_cast<uint8_t *>(&toc);
        for (size_t i = 0; i < sizeof toc; i++)
            bytes[i] = static_cast<uint8_t>(random());
        // A low first track, 0 to 3, makes it more likely that the two-digit number asked for
        // falls inside the table.
        toc.FirstTrack = static_cast<UCHAR>(random() % 4);
        // Random bytes rarely number the tracks in order. Every other round does so, which lets
        // the lookup get past the numbers and on to random starts and control bits.
        if (n % 2)
            for (int i = 0; i < MAXIMUM_NUMBER_TRACKS; i++)
                toc.TrackData[i].TrackNumber = static_cast<UCHAR>(toc.FirstTrack + i);
        // The drive has a table and no sectors, as only the table matters here. Each round
        // replaces the disc mounted as R: before.
        mount('R', std::make_shared<memory_drive>(toc, std::vector<uint8_t>()));
        char path[] = "R:\\Track00.cda";
        uint8_t track = static_cast<uint8_t>(random() % 100);
        // Characters 8 and 9 of the path are its two digits; track 47 puts '4' and '7' there.
        path[8] = static_cast<char>('0' + track / 10);
        path[9] = static_cast<char>('0' + track % 10);
        uint8_t file[44];
        // Refusing a random table is a right answer too. Only a file that was made is checked: its
        // length, read as 32 bits, must not be zero, and it must carry the number asked for.
        if (track_file(path, file)) {
            uint32_t start, length;
            std::memcpy(&start, file + 28, 4);
            std::memcpy(&length, file + 32, 4);
            EXPECT_GT(length, 0u);
            EXPECT_EQ(file[22], track);
        }
    }
}

// A variable CDA_DRIVE_ and a letter names the image for that drive. It is opened on first use and
// kept; a mount from code goes before it. There is no fixture here, so the test has to clear its
// mounts and variables itself.
TEST(DeviceSources, DrivesMountFromTheEnvironment)
{
    image_dir dir;
    dir.write("disc.bin", make_pattern_disc({40, 35})->image());
    // Tracks 1 and 2 start at sectors 0 and 40 of a file of 75 sectors.
    std::string cue = dir.write("disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, {{0}, {40}}));
    // Only a name so far. The file is written further down, after the first tries have failed.
    std::string later = dir.path() + "/later.cue";
    ASSERT_EQ(setenv("CDA_DRIVE_Q", cue.c_str(), 1), 0);
    ASSERT_EQ(setenv("CDA_DRIVE_P", later.c_str(), 1), 0);

    {
        // The letter is in lower case while the variable has it in upper case. The inner block
        // closes the handle before the mounts change.
        scoped_handle drive(open_device_handle("\\\\.\\q:"));
        ASSERT_TRUE(drive.valid());
        CDROM_TOC toc;
        ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_READ_TOC, nullptr, 0, &toc,
                                      sizeof toc, nullptr));
        EXPECT_EQ(toc.LastTrack, 2);
        // Entry 2 is the lead-out, at 40 + 35 = 75.
        EXPECT_EQ(toc_entry_lba(toc.TrackData[2]), 75u);
        // Both calls must return the same object, whichever case the letter has.
        EXPECT_EQ(mounted('Q'), mounted('q')) << "opened once";
        uint8_t file[44];
        EXPECT_TRUE(track_file("Q:\\Track02.cda", file));
    }

    // A mount from code wins; unmounting it brings the environment back.
    mount('Q', make_pattern_disc({5}, 7));
    CDROM_TOC toc;
    ASSERT_TRUE(mounted('Q')->read_toc(&toc));
    // Track number 7 belongs to the disc mounted from code, number 1 to the one from the
    // environment.
    EXPECT_EQ(toc.FirstTrack, 7);
    unmount('Q');
    // Asserted first, because the next line calls through the pointer.
    ASSERT_TRUE(mounted('Q'));
    ASSERT_TRUE(mounted('Q')->read_toc(&toc));
    EXPECT_EQ(toc.FirstTrack, 1);

    // A source that is not there yet is tried again on the next use.
    EXPECT_FALSE(mounted('P'));
    EXPECT_EQ(open_device_handle("\\\\.\\P:"), INVALID_HANDLE_VALUE);
    // With both files now in place, the same variable has to lead to a drive; the failure before
    // must not have been remembered.
    dir.write("later.bin", make_pattern_disc({20})->image());
    dir.write("later.cue", cda_mkdisc::cue_sheet("later.bin", 1, {{0}}));
    EXPECT_TRUE(mounted('P'));

    ASSERT_EQ(setenv("CDA_DRIVE_O", "", 1), 0);
    EXPECT_FALSE(mounted('O'));
    // The variables and mounts outlast the test, and a later one in the same process would find
    // them.
    unmount_all();
    unsetenv("CDA_DRIVE_O");
    unsetenv("CDA_DRIVE_P");
    unsetenv("CDA_DRIVE_Q");
    // Nothing is left of Q: neither the variable nor the drive that was opened from it.
    EXPECT_FALSE(mounted('Q'));
}

// The sheet says which tracks are data, not the bytes: both tracks here hold the same kind of
// pattern, and only the second gets the data bit, 4.
TEST(DeviceSources, SourcesMarkTheirDataTracks)
{
    image_dir dir;
    dir.write("mixed.bin", make_pattern_disc({30, 20})->image());
    std::string error;
    std::shared_ptr<cd_drive> drive = open_drive(
        dir.write("mixed.cue", cda_mkdisc::cue_sheet("mixed.bin", 1, {{0}, {30, true}})), &error);
    ASSERT_TRUE(drive) << error;
    CDROM_TOC toc;
    ASSERT_TRUE(drive->read_toc(&toc));
    EXPECT_EQ(toc.TrackData[0].Control, 0);
    EXPECT_EQ(toc.TrackData[1].Control, 4);
    EXPECT_EQ(toc_entry_lba(toc.TrackData[2]), 50u);
}

// The data file need not share the sheet's name, and the sheet is known by its extension in upper
// case too. Sector 29 is the last one, so the file was found at its full length.
TEST(DeviceSources, CueSheetsMayNameAnyDataFile)
{
    image_dir dir;
    dir.write("data.bin", make_pattern_disc({30})->image());
    std::string error;
    std::shared_ptr<cd_drive> drive =
        open_drive(dir.write("Sheet.CUE", cda_mkdisc::cue_sheet("data.bin", 1, {{0}})), &error);
    ASSERT_TRUE(drive) << error;
    std::vector<uint8_t> out = read_one_sector(*drive, 29);
    ASSERT_EQ(out.size(), SECTOR_BYTES);
    EXPECT_EQ(out[100], pattern_byte(29, 100));
}

// Each source is one that cannot be served, and the message must name it and say why. Some would
// block or never end if they were simply read, so their type has to be found out first.
TEST(DeviceSources, SourcesThatDoNotOpenSayWhy)
{
    image_dir dir;
    std::string missing = dir.path() + "/missing.cue";
    std::string garbage = dir.write("garbage.cue", std::string("not a cue sheet\n"));
    // The sheet is good, but its alone.bin is never written.
    std::string no_data = dir.write("alone.cue", cda_mkdisc::cue_sheet("alone.bin", 1, {{0}}));
    std::string folder_sheet = dir.path() + "/folder.cue";
    std::filesystem::create_directory(folder_sheet);
    std::vector<uint8_t> sectors = make_pattern_disc({20})->image();
    // Good sectors with no lone.cue beside them, so nothing says where the tracks are.
    std::string lone_bin = dir.write("lone.bin", sectors);
    // Beside x.bin, a x.cue that is a FIFO, and one that is /dev/zero.
    std::string fifo_bin = dir.write("fifo.bin", sectors);
    std::string zero_bin = dir.write("zero.bin", sectors);
    // Reading /dev/zero to its end would never finish, so it must be refused as a device and not
    // read as a sheet.
    std::filesystem::create_symlink("/dev/zero", dir.path() + "/zero.cue");
    // One FIFO is met by way of the .bin beside it, the other is given as the source itself.
    fifo_release fifos({dir.path() + "/fifo.cue", dir.path() + "/sheet-fifo.cue"});
    std::string wave = dir.write("track.wav", wave_file(sectors));
    std::string empty_nrg = dir.write("empty.nrg", std::string());
    std::string garbage_nrg = dir.write("garbage.nrg", std::string(5000, 'x'));
    std::vector<uint8_t> nero = nero_image(sectors, {{0}}, 20);
    // Takes 6 bytes off the end of a good image. The footer stands at the end, so it can no longer
    // be found there, although the sectors are whole.
    nero.resize(nero.size() - 6);
    std::string cut_nrg = dir.write("cut.nrg", nero);
    std::string looped = dir.path() + "/looped.bin";
    // The link points to itself, so following it ends in the system's error for too many links.
    std::filesystem::create_symlink("looped.bin", looped);
    std::filesystem::create_directory(dir.path() + "/sub");
    std::string toc_folder =
        dir.write("folder.toc", std::string("CD_DA\nTRACK AUDIO\nFILE \"sub\" 0\n"));
    std::string cue_folder = dir.write("cue-folder.cue", cda_mkdisc::cue_sheet("sub", 1, {{0}}));
    struct source_case {
        const char *name;
        std::string source;
        std::string reason;
        // Left empty in most cases, which means that the message names `source`. It is set where a
        // .bin leads to its sheet and the fault lies with the sheet.
        std::string shown = "";  // the source the message names, where not `source`
    };
    // clang-format off
    const source_case cases[] = {
        {"missing file", missing, "no such file"},
        {"not a disc image", garbage, ""},
        {"sheet without its data", no_data, "line 1: no such file '"},
        {"a folder", dir.path(), "a folder (cue sheets (.cue), cdrdao tables (.toc), a .bin beside its .cue"},
        {"a folder named like a sheet", folder_sheet, "': a folder (cue sheets"},
        {"a .bin without a sheet", lone_bin, "raw sectors without a cue sheet: no 'lone.cue' beside it"},
        // The sheet beside a .bin is named as the source.
        {"a .bin beside a FIFO sheet", fifo_bin, "a FIFO, not a regular file", dir.path() + "/fifo.cue"},
        {"a .bin beside /dev/zero as its sheet", zero_bin, "a device, not a regular file", dir.path() + "/zero.cue"},
        {"a FIFO as the sheet", dir.path() + "/sheet-fifo.cue", "sheet-fifo.cue': a FIFO, not a regular file"},
        {"a WAVE file", wave, "a sound file, not a disc image: give the cue sheet that names it"},
        {"an empty .nrg", empty_nrg, "not a Nero image: no Nero footer at its end"},
        {"a .nrg of garbage", garbage_nrg, "not a Nero image: no Nero footer at its end"},
        {"a .nrg cut short", cut_nrg, "not a Nero image: no Nero footer at its end"},
        {"a text file", "/etc/passwd", "not a disc image (cue sheets (.cue)"},
        {"a device that is no drive", "/dev/null", "no disc or no table of contents"},
        {"a link in a loop", looped, "': cannot read it: Too many levels of symbolic links"},
        {"a folder as a cue FILE", cue_folder, "line 1: '" + dir.path() + "/sub' is a folder, not a regular file"},
        {"a folder as a .toc FILE", toc_folder, "line 3: '" + dir.path() + "/sub' is a folder, not a regular file"},
    };
    // clang-format on
    for (const source_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(open_drive(c.source, &error));
        // Picks the sheet's name where the case gives one: the case of fifo.bin expects the path
        // of fifo.cue in the message.
        EXPECT_NE(error.find("cannot open disc image or device '" +
                             (c.shown.empty() ? c.source : c.shown) + "': "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A caller that wants no reason may pass null, and the source must be refused all the
        // same.
        EXPECT_FALSE(open_drive(c.source, nullptr));
    }
    // After the whole list, since both FIFO cases have to have run.
    EXPECT_FALSE(fifos.released()) << "a FIFO was opened";
}

// The system's reason for a file that cannot be read.
TEST(DeviceSources, AFileThatCannotBeReadSaysWhy)
{
    // File permissions do not hold root back, so the sheet would open and the test could not show
    // anything.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    image_dir dir;
    std::string locked = dir.write("locked.cue", cda_mkdisc::cue_sheet("lone.bin", 1, {{0}}));
    // Takes away even the owner's right to read. The data file the sheet names does not matter, as
    // the sheet cannot be read to learn of it.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::string error;
    EXPECT_FALSE(open_drive(locked, &error));
    EXPECT_NE(error.find("': cannot read it: Permission denied"), std::string::npos) << error;
}

// A .bin given as the source is read through the sheet named like it beside it, found as
// written or in another case; the sheet's FILE line says where the data is.
TEST(DeviceSources, ABinOpensThroughTheSheetBesideIt)
{
    image_dir dir;
    // 12 sectors, where each .bin of the cases has 20. A lead-out at 12 thus proves that the data
    // came from the file the sheet names and not from the .bin that was given.
    dir.write("other.bin", make_pattern_disc({12})->image());
    struct bin_case {
        const char *name;
        const char *bin;
        const char *sheet_name;
        std::string sheet;
        // Also picks the branch below, as a disc that opens here never has its lead-out at 0.
        uint32_t leadout;  // 0: refused, the sheet named with `reason`
        const char *reason;
    };
    // clang-format off
    const bin_case cases[] = {
        {"the sheet of the same name", "disc.bin", "disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, {{0}, {5}}), 20, ""},
        {"a .BIN, its sheet in lower case", "Upper.BIN", "upper.cue", cda_mkdisc::cue_sheet("Upper.BIN", 1, {{0}}), 20, ""},
        {"a sheet in upper case", "lower.bin", "LOWER.CUE", cda_mkdisc::cue_sheet("lower.bin", 1, {{0}}), 20, ""},
        {"a sheet that names another file", "named.bin", "named.cue", cda_mkdisc::cue_sheet("other.bin", 1, {{0}}), 12, ""},
        {"a sheet it cannot serve", "bad.bin", "bad.cue", "FILE \"bad.bin\" BINARY\n", 0, "no TRACK"},
    };
    // clang-format on
    for (const bin_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bin = dir.write(c.bin, make_pattern_disc({20})->image());
        std::string sheet = dir.write(c.sheet_name, c.sheet);
        std::string error;
        std::shared_ptr<cd_drive> drive = open_drive(bin, &error);
        if (!c.leadout) {
            EXPECT_FALSE(drive);
            // The whole message is compared: it names the sheet, although the .bin was given as
            // the source.
            EXPECT_EQ(error, "cannot open disc image or device '" + sheet + "': " + c.reason);
            continue;
        }
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        // The lead-out follows the last track: with tracks 1 to 2 it is entry 2.
        EXPECT_EQ(toc_entry_lba(toc.TrackData[toc.LastTrack - toc.FirstTrack + 1]), c.leadout);
        ASSERT_FALSE(drive->files().empty());
        // The sheet comes first among the drive's files, under the path it was written to, also
        // where its name differs from that of the .bin in case.
        EXPECT_EQ(drive->files()[0], sheet);
    }
}

// A sheet may name one file thousands of times, by one name or by many links: each file is
// opened once, whatever the open-file limit.
TEST(DeviceSources, EachFileIsOpenedOnce)
{
    image_dir dir;
    std::vector<uint8_t> sector = make_pattern_disc({1})->image();
    dir.write("one.bin", sector);
    // 300 links are more than the 128 descriptors allowed below, so a reader that kept one open
    // for each name would run out. Each line stands for one sector, which makes a disc of 40,000.
    constexpr int LINKS = 300, LINES = 40000;
    std::string cue = "FILE \"one.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    std::string toc = "CD_DA\nTRACK AUDIO\n";
    for (int i = 0; i < LINKS; i++) {
        std::string name = "link" + std::to_string(i) + ".bin";
        std::filesystem::create_symlink("one.bin", dir.path() + "/" + name);
        cue += "FILE \"" + name + "\" BINARY\n";
        toc += "FILE \"" + name + "\" SWAP 0\n";
    }
    for (int i = LINKS; i < LINES; i++) {
        // The sheet already has one FILE line, the one before its TRACK, so it leaves out the last
        // round: 1 + 300 + 39,699 = 40,000. The cdrdao table has 300 + 39,700, the same number.
        if (i + 1 < LINES)
            cue += "FILE \"one.bin\" BINARY\n";
        toc += "FILE \"one.bin\" SWAP #0 0\n";
    }
    // Both are written before the limit is lowered, so only the opening of the drives runs under
    // it.
    std::string sheets[] = {dir.write("many.cue", cue), dir.write("many.toc", toc)};
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lower = limit;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    lower.rlim_cur = 128;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
    // Put back however the test ends: the other tests of the process need their descriptors.
    struct restore {
        rlimit limit;
        ~restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restored{limit};
    for (const std::string &sheet : sheets) {
        SCOPED_TRACE(sheet);
        std::string error;
        std::shared_ptr<cd_drive> drive = open_drive(sheet, &error);
        ASSERT_TRUE(drive) << error;
        CDROM_TOC contents;
        ASSERT_TRUE(drive->read_toc(&contents));
        EXPECT_EQ(toc_entry_lba(contents.TrackData[1]), uint32_t{LINES});
        // The last sector of the disc, which lies in the last of the 40,000 pieces.
        std::vector<uint8_t> out = read_one_sector(*drive, LINES - 1);
        ASSERT_EQ(out.size(), SECTOR_BYTES);
        // The pattern is that of sector 0, because each piece is the same single sector of one.bin
        // or of a link to it.
        EXPECT_EQ(out[100], pattern_byte(0, 100));
    }
}

// A data track of 2,048-byte sectors (an ISO) before the audio: it takes its place on the
// disc and stays a data track, whose sectors are not read as audio; the audio is served.
TEST(DeviceSources, MixedModeImagesWithCookedDataServeTheirAudio)
{
    image_dir dir;
    // The 100 bytes past the 30 whole sectors must not count as one more: the audio is expected at
    // sector 30.
    dir.write("data.iso", std::vector<uint8_t>(30 * 2048 + 100, 0x5A));
    dir.write("audio.bin", make_pattern_disc({20})->image());
    // The same disc described twice, as a cue sheet and as a cdrdao table, so that one set of
    // expectations serves both.
    struct mixed_case {
        const char *name;
        std::string sheet;
    };
    // clang-format off
    const mixed_case cases[] = {
        {"cue", dir.write("mixed.cue", std::string(
             "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
             "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
             "  TRACK 03 AUDIO\n    INDEX 01 00:00:10\n"))},
        {"cdrdao", dir.write("mixed.toc", std::string(
             "CD_ROM\nTRACK MODE1\nDATAFILE \"data.iso\"\n"
             "TRACK AUDIO\nFILE \"audio.bin\" SWAP 0 00:00:10\n"
             "TRACK AUDIO\nFILE \"audio.bin\" SWAP 00:00:10\n"))},
    };
    // clang-format on
    for (const mixed_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::shared_ptr<cd_drive> drive = open_drive(c.sheet, &error);
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        ASSERT_EQ(toc.LastTrack, 3);
        EXPECT_EQ(toc.TrackData[0].Control, 4);
        EXPECT_EQ(toc.TrackData[1].Control, 0);
        EXPECT_EQ(toc_entry_lba(toc.TrackData[1]), 30u);
        // 10 sectors into audio.bin, which starts at 30. Its 20 sectors end at 50.
        EXPECT_EQ(toc_entry_lba(toc.TrackData[2]), 40u);
        EXPECT_EQ(toc_entry_lba(toc.TrackData[3]), 50u);
        std::vector<uint8_t> out = read_one_sector(*drive, 45);
        ASSERT_EQ(out.size(), SECTOR_BYTES);
        // Disc sector 45 is sector 45 - 30 = 15 of audio.bin. Counting the ISO in sectors of 2,352
        // bytes would give another place.
        EXPECT_EQ(out[100], pattern_byte(15, 100));
        // The last sector of the data track, right before the audio. It has a place on the disc,
        // but a read of it returns nothing.
        EXPECT_TRUE(read_one_sector(*drive, 29).empty());
    }
}

// Sizes and offsets past what 32 bits hold (sparse files: only the end holds the sectors).
TEST(DeviceSources, FilesPastFourGibibytesReadWhereTheyLie)
{
    image_dir dir;
    std::vector<uint8_t> sectors = make_pattern_disc({20})->image();
    // 3 GiB is past what a signed 32-bit number holds, 4 GiB past an unsigned one. Cut to 32 bits
    // the second offset would become 0 and lead to the start of the file.
    for (uint64_t gib : {3, 4}) {
        SCOPED_TRACE(gib);
        uint64_t offset = gib << 30;
        std::string big = dir.write("big.bin", std::string());
        // Stretches the empty file without writing to it, so the gigabytes before the sectors need
        // hardly any space on a file system with sparse files.
        std::filesystem::resize_file(big, offset);
        {
            // Opened to append, so the sectors land right behind the gap, at `offset`.
            std::FILE *file = std::fopen(big.c_str(), "ab");
            ASSERT_TRUE(file);
            ASSERT_EQ(std::fwrite(sectors.data(), 1, sectors.size(), file), sectors.size());
            // Buffered bytes may be written only at the close, so its result counts as well as
            // that of fwrite.
            ASSERT_EQ(std::fclose(file), 0);
        }
        std::string error;
        // This sheet takes the file from its start. 3 GiB are more than 1.3 million sectors, while
        // 99 minutes hold 99 * 60 * 75 = 445,500, so it is refused for its length.
        EXPECT_FALSE(
            open_drive(dir.write("big.cue", cda_mkdisc::cue_sheet("big.bin", 1, {{0}})), &error));
        EXPECT_NE(error.find("longer than 99 minutes"), std::string::npos) << error;
        // The table skips the gap with a byte offset, which leaves a disc of just the 20 sectors
        // at the end.
        std::shared_ptr<cd_drive> drive =
            open_drive(dir.write("big.toc", "CD_DA\nTRACK AUDIO\nFILE \"big.bin\" SWAP #" +
                                                std::to_string(offset) + " 0\n"),
                       &error);
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        EXPECT_EQ(toc_entry_lba(toc.TrackData[1]), 20u);
        // Sector 19 is the last of the file, so its offset, too, has to be worked out in more than
        // 32 bits.
        std::vector<uint8_t> out = read_one_sector(*drive, 19);
        ASSERT_EQ(out.size(), SECTOR_BYTES);
        EXPECT_EQ(out[100], pattern_byte(19, 100));
        std::remove(big.c_str());
    }
}

}  // namespace
}  // namespace cda_platform
