// One suite over every drive back-end, through the Windows device calls as the track
// reader makes them: the in-memory drive (as an image and as a device that each handle
// reads ahead of), libcdio's Linux driver on an emulated drive, and the image readers behind
// open_drive (cue sheet, cdrdao table, cue sheet of WAVE files, and libcdio's for Nero images).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "bin_cue_drive.h"
#include "device_layer.h"
#include "disc_files.h"
#include "memory_drive.h"
#include "scratch_dir.h"
#include "scoped_handle.h"

namespace cda_platform {
namespace {

using cda_test::image_dir;
using cda_test::scoped_handle;

// Three audio tracks of 300, 200 and 250 sectors; the lead-out at 750.
const std::vector<uint32_t> TRACK_SECTORS = {300, 200, 250};
// The starts are the running sums of TRACK_SECTORS (0, 300, 300 + 200 = 500) and the lead-out is
// their total, 750. The pattern disc is built from the lengths and the sheets from these starts,
// so all three constants must change together.
const std::vector<cda_mkdisc::cue_track> TRACKS = {{0}, {300}, {500}};
constexpr uint32_t LEADOUT = 750;

// One drive under test. `make` is a plain function pointer, so the lambdas below can't capture
// anything; what they need comes in as arguments. A null result makes SetUp fail with the text
// left in `error`.
struct backend {
    const char *name;
    std::shared_ptr<cd_drive> (*make)(const image_dir &dir,
                                      const std::shared_ptr<memory_drive> &disc,
                                      std::string *error);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `backend`. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const backend &b, std::ostream *os)
{
    *os << b.name;
}

// Gives the full path of the data file. The cue sheet ignores it and names the file relative to
// itself, while the cdrdao table is given the whole path.
std::string write_bin(const image_dir &dir, const std::shared_ptr<memory_drive> &disc)
{
    return dir.write("disc.bin", disc->image());
}

// clang-format off
const backend BACKENDS[] = {
    {"memory", [](const image_dir &, const std::shared_ptr<memory_drive> &disc, std::string *)
                   -> std::shared_ptr<cd_drive> { return disc; }},
    // A drive that each handle reads ahead of, as it does a CD device.
    {"memory_read_ahead", [](const image_dir &, const std::shared_ptr<memory_drive> &disc, std::string *)
                   -> std::shared_ptr<cd_drive> { disc->reads_ahead(true); return disc; }},
    {"cue_sheet",
     [](const image_dir &dir, const std::shared_ptr<memory_drive> &disc, std::string *error) {
         write_bin(dir, disc);
         // The sheet names disc.bin without a folder, which works because both files are written
         // into the same one.
         return open_drive(dir.write("disc.cue", cda_mkdisc::cue_sheet("disc.bin", 1, TRACKS)), error);
     }},
    {"cdrdao_toc",
     [](const image_dir &dir, const std::shared_ptr<memory_drive> &disc, std::string *error) {
         std::string bin = write_bin(dir, disc);
         return open_drive(dir.write("disc.toc", cda_test::cdrdao_toc(bin, TRACKS, LEADOUT)), error);
     }},
    // One WAVE file a track, read through libsndfile.
    {"cue_sheet_of_wave_files",
     [](const image_dir &dir, const std::shared_ptr<memory_drive> &disc, std::string *error) {
         std::vector<uint8_t> image = disc->image();
         std::string sheet;
         for (size_t i = 0; i < TRACKS.size(); i++) {
             // A track ends where the next one starts, and the last at the lead-out: sectors 0 to
             // 300, 300 to 500 and 500 to 750, the end not included.
             uint32_t end = i + 1 < TRACKS.size() ? TRACKS[i + 1].start_lba : LEADOUT;
             std::string name = "track" + std::to_string(i + 1) + ".wav";
             dir.write(name, cda_test::wave_file(std::vector<uint8_t>(
                                 image.begin() + TRACKS[i].start_lba * SECTOR_BYTES, image.begin() + end * SECTOR_BYTES)));
             // Each file holds just its own track, so every INDEX 01 is at zero. The literal 0
             // before the number gives the two digits a cue sheet wants, for up to nine tracks.
             sheet += "FILE \"" + name + "\" WAVE\n  TRACK 0" + std::to_string(i + 1) + " AUDIO\n    INDEX 01 00:00:00\n";
         }
         return open_drive(dir.write("disc.cue", sheet), error);
     }},
    // libcdio's Linux driver on the emulated drive of this disc (drive_contract_cd_device),
    // read ahead as every CD device is.
    {"cd_device",
     [](const image_dir &, const std::shared_ptr<memory_drive> &, std::string *error) {
         // The disc passed in is ignored: the device must already hold the same pattern, which
         // ContractDisc below writes from the same constants.
         const char *device = std::getenv("CDA_CD_DEVICE");
         return device ? open_drive(device, error) : nullptr;
     }},
    // libcdio's drive; not through cda-mkdisc's writer, which pads track 2 to 300 sectors.
    {"nero_image",
     [](const image_dir &dir, const std::shared_ptr<memory_drive> &disc, std::string *error) {
         return open_drive(dir.write("disc.nrg", cda_test::nero_image(disc->image(), TRACKS, LEADOUT)), error);
     }},
};
// clang-format on

class DriveContract : public ::testing::TestWithParam<backend> {
protected:
    // Skipping or failing here keeps GoogleTest from running the test body, but TearDown still
    // runs, so it has to cope with a drive that was never mounted.
    void SetUp() override
    {
        // Checked before `make` is called, because its null result for a missing device would
        // otherwise count as a failure and not as a skip.
        if (std::string(GetParam().name) == "cd_device" && !std::getenv("CDA_CD_DEVICE"))
            GTEST_SKIP() << "no emulated drive here: drive_contract_cd_device runs it";
        std::string error;
        drive_ = GetParam().make(dir_, make_pattern_disc(TRACK_SECTORS), &error);
        ASSERT_TRUE(drive_) << error;
        mount('E', drive_);
    }
    // The handles of a test are locals of its body and are closed by now, so a count other than
    // zero means that a handle leaked.
    void TearDown() override
    {
        unmount_all();
        EXPECT_EQ(open_handle_count(), 0);
    }

    // Builds a request as Windows expects it: the offset counts 2048 bytes a sector even for
    // audio, whose sectors are larger. Sector 299 is thus at offset 612,352. The sector number is
    // signed so that a case can ask for -1, at offset -2048.
    static RAW_READ_INFO read_info(int64_t lba, uint32_t count, TRACK_MODE_TYPE mode = CDDA)
    {
        RAW_READ_INFO info{};
        info.DiskOffset.QuadPart = lba * 2048;
        info.SectorCount = count;
        info.TrackMode = mode;
        return info;
    }

    // Declared before drive_, so it is destroyed after it: the image drives read files in this
    // folder.
    image_dir dir_;
    std::shared_ptr<cd_drive> drive_;
};

TEST_P(DriveContract, TableOfContentsAsWindowsFillsIt)
{
    scoped_handle drive(create_file("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    ASSERT_TRUE(drive.valid());
    CDROM_TOC toc;
    // The fill makes a byte that the call leaves alone differ from one that it sets to zero.
    std::memset(&toc, 0xEE, sizeof toc);
    uint32_t returned = 0;
    ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc,
                                  &returned));

    EXPECT_EQ(returned, 4u + 8 * 4);  // the length field and the 34 bytes it counts
    EXPECT_EQ(toc.Length[0], 0);
    EXPECT_EQ(toc.Length[1], 34);
    EXPECT_EQ(toc.FirstTrack, 1);
    EXPECT_EQ(toc.LastTrack, 3);
    struct entry {
        uint8_t number, minute, second, frame;
    };
    // Addresses are minute, second and frame at 75 frames a second, counted from two seconds (150
    // frames) before sector 0. Track 3 starts at 500, and 650 = 8 * 75 + 50 gives 0:08:50; the
    // lead-out at 750 gives 900 frames, or 0:12:00.
    const entry expected[] = {{1, 0, 2, 0}, {2, 0, 6, 0}, {3, 0, 8, 50}, {LEADOUT_TRACK, 0, 12, 0}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const TRACK_DATA &e = toc.TrackData[i];
        EXPECT_EQ(e.Reserved, 0);
        // Control 0 marks plain two-channel audio, and Adr 1 says that the entry holds a position.
        EXPECT_EQ(e.Control, 0);
        EXPECT_EQ(e.Adr, 1);
        EXPECT_EQ(e.TrackNumber, expected[i].number);
        EXPECT_EQ(e.Reserved1, 0);
        EXPECT_EQ(e.Address[0], 0);
        EXPECT_EQ(e.Address[1], expected[i].minute);
        EXPECT_EQ(e.Address[2], expected[i].second);
        EXPECT_EQ(e.Address[3], expected[i].frame);
    }
    // The 96 entries after the lead-out, 768 bytes, must have been cleared: the 0xEE fill above
    // would still be there if the call wrote only the 36 bytes it reports.
    const auto *rest = reinterpret_cast<const uint8_t *>(&toc.TrackData[4]);
    EXPECT_EQ(std::count(rest, rest + (100 - 4) * sizeof(TRACK_DATA), 0),
              long((100 - 4) * sizeof(TRACK_DATA)));
}

// Checks the data, the reported size and the end of the write for each case. It opens the drive by
// a small letter, where the other tests use a capital, so the letter's case must not matter.
TEST_P(DriveContract, RawReadsAreByteExact)
{
    struct read_case {
        const char *name;
        uint32_t lba, count;
    };
    // clang-format off
    constexpr read_case cases[] = {
        {"first sector", 0, 1},
        {"across a track boundary", 299, 2},
        {"last sector", 749, 1},
        {"more than a second of sectors", 10, 100},
        {"the whole last track", 500, 250},
        {"no sectors", 10, 0},
        {"no sectors at the lead-out", 750, 0},
    };
    // clang-format on
    scoped_handle drive(create_file("\\\\.\\e:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    ASSERT_TRUE(drive.valid());
    for (const read_case &c : cases) {
        SCOPED_TRACE(c.name);
        RAW_READ_INFO info = read_info(c.lba, c.count);
        uint32_t bytes = c.count * SECTOR_BYTES;
        std::vector<uint8_t> out(bytes + 100, 0xEE);  // room past the sectors stays untouched
        // A value no case can return, so a read of no sectors has to store 0 and can't pass by
        // leaving the variable alone.
        uint32_t returned = 12345;
        ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info,
                                      out.data(), static_cast<uint32_t>(out.size()), &returned));
        EXPECT_EQ(returned, bytes);
        size_t wrong = 0;
        // Byte i of the reply belongs to sector lba + i / SECTOR_BYTES. In the case at 299 the
        // second half is therefore compared with sector 300, the first of track 2. Mismatches are
        // counted, so a bad read gives one failure and not one for each byte.
        for (uint32_t i = 0; i < bytes; i++)
            wrong += out[i] != pattern_byte(c.lba + i / SECTOR_BYTES, i % SECTOR_BYTES);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(std::count(out.begin() + bytes, out.end(), 0xEE), 100);
    }
}

// Requests one after another, as a player makes them, across the tracks' boundaries.
TEST_P(DriveContract, RequestsInARowAreByteExact)
{
    scoped_handle drive(create_file("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    ASSERT_TRUE(drive.valid());
    std::vector<uint8_t> out(3 * SECTOR_BYTES);
    size_t wrong = 0;
    // Starting at 1 puts a request across each boundary: 298 to 300 and 499 to 501. From 0, a
    // request would start exactly at 300 and miss that crossing. The last request starts at 745,
    // as 748 + 3 would run past the lead-out.
    for (uint32_t lba = 1; lba + 3 <= LEADOUT; lba += 3) {
        RAW_READ_INFO info = read_info(lba, 3);
        uint32_t returned = 0;
        ASSERT_TRUE(device_io_control(drive.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info,
                                      out.data(), static_cast<uint32_t>(out.size()), &returned))
            << "at sector " << lba;
        ASSERT_EQ(returned, out.size());
        for (uint32_t i = 0; i < out.size(); i++)
            wrong += out[i] != pattern_byte(lba + i / SECTOR_BYTES, i % SECTOR_BYTES);
    }
    EXPECT_EQ(wrong, 0u);
}

// Each case breaks one rule and must fail without touching the returned size. The position rule
// has its counterpart in RawReadsAreByteExact: no sectors at 750 succeeds, no sectors at 751
// fails.
TEST_P(DriveContract, FailingRequestsReturnNothing)
{
    struct request {
        const char *name;
        uint32_t code;
        RAW_READ_INFO info;
        // The sizes told to the call, kept apart from the real ones so that a case can claim a
        // request or a buffer one byte too small.
        uint32_t in_size, out_size;
    };
    // clang-format off
    const request cases[] = {
        {"table into 803 bytes", IOCTL_CDROM_READ_TOC, {}, 0, sizeof(CDROM_TOC) - 1},
        {"unknown control code", 0x2404C, read_info(0, 1), sizeof(RAW_READ_INFO), 4 * SECTOR_BYTES},
        {"buffer a byte short", IOCTL_CDROM_RAW_READ, read_info(0, 2), sizeof(RAW_READ_INFO), 2 * SECTOR_BYTES - 1},
        {"request of 15 bytes", IOCTL_CDROM_RAW_READ, read_info(0, 1), sizeof(RAW_READ_INFO) - 1, SECTOR_BYTES},
        {"data sectors", IOCTL_CDROM_RAW_READ, read_info(0, 1, YellowMode2), sizeof(RAW_READ_INFO), SECTOR_BYTES},
        {"running past the lead-out", IOCTL_CDROM_RAW_READ, read_info(749, 2), sizeof(RAW_READ_INFO),
         2 * SECTOR_BYTES},
        {"no sectors past the lead-out", IOCTL_CDROM_RAW_READ, read_info(751, 0), sizeof(RAW_READ_INFO), 0},
        {"before the disc", IOCTL_CDROM_RAW_READ, read_info(-1, 1), sizeof(RAW_READ_INFO), SECTOR_BYTES},
        // 2^31 sectors are 0 bytes in 32-bit arithmetic.
        {"sector count that wraps", IOCTL_CDROM_RAW_READ, read_info(0, 0x80000000u), sizeof(RAW_READ_INFO),
         4 * SECTOR_BYTES},
    };
    // clang-format on
    scoped_handle drive(create_file("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    ASSERT_TRUE(drive.valid());
    for (const request &c : cases) {
        SCOPED_TRACE(c.name);
        RAW_READ_INFO info = c.info;
        // At least one byte, since data() of an empty vector may be null and the case with no
        // output should fail for its position alone.
        std::vector<uint8_t> out(std::max<uint32_t>(c.out_size, 1), 0xEE);
        uint32_t returned = 12345;
        EXPECT_FALSE(device_io_control(drive.get(), c.code, &info, c.in_size, out.data(),
                                       c.out_size, &returned));
        EXPECT_EQ(returned, 12345u);
        // Only the table is held to leave the buffer as it was; what a failed raw read leaves
        // there is not checked.
        if (c.code == IOCTL_CDROM_READ_TOC) {
            EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), long(out.size()));
        }
    }
}

// Compares the whole 44-byte file for each track, then checks that paths without a track give
// none. The serial is the one field whose value is left open, though all tracks must share it.
TEST_P(DriveContract, TrackFilesDescribeTheAudioTracks)
{
    struct track_case {
        const char *path;
        uint16_t number;
        uint32_t start, length;
        // The start includes the two seconds before sector 0 and the length does not. For track 2,
        // 300 + 150 = 450 frames is 6 seconds, while 200 frames is 2 seconds and 50 frames.
        uint8_t start_fsm[3], length_fsm[3];  // frame, second, minute
    };
    // clang-format off
    constexpr track_case cases[] = {
        {"E:\\Track01.cda", 1, 0, 300, {0, 2, 0}, {0, 4, 0}},
        {"e:\\track02.CDA", 2, 300, 200, {0, 6, 0}, {50, 2, 0}},
        {"E:/Track03.cda", 3, 500, 250, {50, 8, 0}, {25, 3, 0}},
    };
    // clang-format on
    uint32_t serial = 0;
    for (const track_case &c : cases) {
        SCOPED_TRACE(c.path);
        uint8_t file[44];
        ASSERT_TRUE(track_file(c.path, file));
        // The sizes count what follows them: 36 is 44 less the 8 bytes of the RIFF header, and 24
        // is what remains after the first 20. Bytes not listed are zero, which also sets the
        // expected unused byte after each three-byte time.
        uint8_t expected[44] = {'R',
                                'I',
                                'F',
                                'F',
                                36,
                                0,
                                0,
                                0,
                                'C',
                                'D',
                                'D',
                                'A',
                                'f',
                                'm',
                                't',
                                ' ',
                                24,
                                0,
                                0,
                                0,
                                1,
                                0,
                                uint8_t(c.number),
                                0};
        std::memcpy(expected + 24, file + 24, 4);  // the serial: any value, checked below
        for (int i = 0; i < 4; i++) {
            // Little-endian, lowest byte first: the multiplication binds tighter than the shift,
            // so 300 (0x12C) becomes 0x2C, 0x01, 0, 0.
            expected[28 + i] = uint8_t(c.start >> 8 * i);
            expected[32 + i] = uint8_t(c.length >> 8 * i);
        }
        std::memcpy(expected + 36, c.start_fsm, 3);
        std::memcpy(expected + 40, c.length_fsm, 3);
        EXPECT_EQ(std::vector<uint8_t>(file, file + 44),
                  std::vector<uint8_t>(expected, expected + 44));
        uint32_t this_serial;
        std::memcpy(&this_serial, file + 24, 4);
        // Zero stands for no serial seen yet, so the first track only sets the value that the next
        // ones are compared with.
        if (serial != 0) {
            EXPECT_EQ(this_serial, serial) << "one disc, one serial";
        }
        serial = this_serial;
    }
    uint8_t file[44];
    // The numbers just below and just above the disc's tracks, and a letter with nothing mounted.
    for (const char *path : {"E:\\Track00.cda", "E:\\Track04.cda", "F:\\Track01.cda"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(track_file(path, file));
    }
}

// The image back-ends share one file or device among all handles: reads from several
// threads must not mix up each other's positions.
TEST_P(DriveContract, ConcurrentReadsStayExact)
{
    std::vector<std::thread> threads;
    // One counter for each thread, sized before the threads start and never resized, so they can
    // write without a lock.
    std::vector<size_t> wrong(4, 0);
    for (int t = 0; t < 4; t++) {
        // `t` is captured by value because the loop changes it while the threads run. Each thread
        // opens a handle of its own, closed when the lambda ends.
        threads.emplace_back([t, &wrong] {
            scoped_handle drive(
                create_file("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
            std::vector<uint8_t> out(3 * SECTOR_BYTES);
            for (uint32_t n = 0; n < 60; n++) {
                // Scatters the reads so that the threads keep jumping to different places: thread
                // 0 reads at 0, 37, 74 and thread 1 at 101, 138, 175. The remainder is at most
                // 746, so three sectors always fit before the lead-out.
                uint32_t lba = (n * 37 + t * 101) % (LEADOUT - 3);
                RAW_READ_INFO info = read_info(lba, 3);
                uint32_t returned = 0;
                if (!device_io_control(drive.get(), IOCTL_CDROM_RAW_READ, &info, sizeof info,
                                       out.data(), static_cast<uint32_t>(out.size()), &returned)) {
                    wrong[t]++;
                    continue;
                }
                // Samples every 97th byte to keep the loop short. As 97 is one more than a
                // multiple of 4, the samples fall on all four bytes of a stereo sample in turn.
                for (uint32_t i = 0; i < out.size(); i += 97)
                    wrong[t] += out[i] != pattern_byte(lba + i / SECTOR_BYTES, i % SECTOR_BYTES);
            }
        });
    }
    // The counters may be read only after every thread has ended.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<size_t>(4, 0));
}

// Writes the suite's disc as a cue sheet and its data into $CDA_CONTRACT_DISC, for the
// emulated drive of drive_contract_cd_device.
TEST(ContractDisc, WrittenForTheEmulatedDrive)
{
    const char *folder = std::getenv("CDA_CONTRACT_DISC");
    if (!folder)
        GTEST_SKIP() << "CDA_CONTRACT_DISC names no folder";
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> image = make_pattern_disc(TRACK_SECTORS)->image();
    // The string is built from a range, so zero bytes in the image are kept.
    ASSERT_TRUE(cda_test::write_file(std::string(folder) + "/disc.bin",
                                     std::string(image.begin(), image.end())));
    ASSERT_TRUE(cda_test::write_file(std::string(folder) + "/disc.cue",
                                     cda_mkdisc::cue_sheet("disc.bin", 1, TRACKS)));
}

INSTANTIATE_TEST_SUITE_P(Backends, DriveContract, ::testing::ValuesIn(BACKENDS),
                         [](const ::testing::TestParamInfo<backend> &info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return info.param.name;
                         });

}  // namespace
}  // namespace cda_platform
