// The emulated drive answers as the Linux sr driver does, limits included. Each case runs
// on the drive drive_setups.cpp gives it (the device in CDA_CD_DEVICE): sector 500
// unreadable, or, for the Tray cases, the tray opening after 2 reads, for Delay, 30 ms a
// request, for Pregap, a disc whose first track starts late, and for CdText, a disc with
// CD-Text, in each form of file the drive takes.
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A raw audio sector: 588 stereo samples of 16 bits, so 588 * 4 = 2352 bytes. Buffers, file
// offsets and transfer lengths of audio are multiples of it.
constexpr int SECTOR = 2352;
// Must stay equal to the --fail-sectors value in drive_setups.cpp, or the cases that expect a
// medium error read a good sector instead.
constexpr uint32_t BAD_SECTOR = 500;

// Owns one descriptor for the length of a case. The constructor reports nothing: a missing
// CDA_CD_DEVICE or a failed open leaves -1, which the cases catch by asserting on fd().
class device {
public:
    device()
    {
        const char *path = std::getenv("CDA_CD_DEVICE");
        // O_NONBLOCK lets a CD-ROM device be opened for its ioctls whether or not a disc is ready.
        fd_ = path ? open(path, O_RDONLY | O_NONBLOCK) : -1;
    }
    ~device()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time.
    device(const device &) = delete;
    device &operator=(const device &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The image's sectors, for comparison: the .bin beside the cue sheet.
std::vector<uint8_t> image_sectors(uint32_t lba, uint32_t count)
{
    // Needs CDA_CD_EMU_IMAGE set to a path with a four-character extension: "disc.cue" loses its
    // last 4 characters and becomes "disc.bin".
    std::string cue = std::getenv("CDA_CD_EMU_IMAGE");
    std::ifstream bin(cue.substr(0, cue.size() - 4) + ".bin", std::ios::binary);
    // The count is widened before the multiplication. The vector starts as zeros, so a range past
    // the end of the file compares as zeros there.
    std::vector<uint8_t> bytes(size_t{count} * SECTOR);
    // The .bin holds the disc from address 0 without gaps, so sector 10 begins at byte 23520.
    bin.seekg(std::streamoff{lba} * SECTOR);
    bin.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The lead-out's address is one past the last readable sector, so it also serves as the disc's
// length. EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
uint32_t leadout(int fd)
{
    cdrom_tocentry e{};
    e.cdte_track = CDROM_LEADOUT;
    e.cdte_format = CDROM_LBA;
    EXPECT_EQ(ioctl(fd, CDROMREADTOCENTRY, &e), 0);
    return static_cast<uint32_t>(e.cdte_addr.lba);
}

// errno of a failed ioctl, 0 when it succeeded.
int read_audio(int fd, int lba, int frames, uint8_t *buf, uint8_t format = CDROM_LBA)
{
    cdrom_read_audio ra{};
    ra.addr_format = format;
    if (format == CDROM_MSF) {
        // MSF counts from two seconds (150 frames) before address 0, with 75 frames a second and
        // 4500 a minute. Address 10 becomes frame 160, that is 00:02:10.
        ra.addr.msf.minute = static_cast<uint8_t>((lba + 150) / 4500);
        ra.addr.msf.second = static_cast<uint8_t>((lba + 150) / 75 % 60);
        ra.addr.msf.frame = static_cast<uint8_t>((lba + 150) % 75);
    } else {
        // Formats other than MSF land here too, so a made-up one such as 7 reaches the driver with
        // a plain address and is refused for the format alone.
        ra.addr.lba = lba;
    }
    ra.nframes = frames;
    ra.buf = buf;
    return ioctl(fd, CDROMREADAUDIO, &ra) == 0 ? 0 : errno;
}

// Asks by path and then by descriptor, since programs use both to tell a drive from an image file.
TEST(EmulatedDrive, LooksLikeABlockDevice)
{
    struct stat st;
    ASSERT_EQ(stat(std::getenv("CDA_CD_DEVICE"), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    // 11 is the block major number Linux gives SCSI CD-ROM drives.
    EXPECT_EQ(major(st.st_rdev), 11u);
    device d;
    ASSERT_EQ(fstat(d.fd(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
}

TEST(EmulatedDrive, TableOfContentsInMsfAndLba)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    cdrom_tochdr h{};
    ASSERT_EQ(ioctl(d.fd(), CDROMREADTOCHDR, &h), 0);
    EXPECT_EQ(h.cdth_trk0, 1);
    EXPECT_EQ(h.cdth_trk1, 3);
    // The lead-out is asked for like a track, under its own number, and has to pass the same
    // checks.
    std::vector<int> tracks = {1, 2, 3, CDROM_LEADOUT};
    for (int track : tracks) {
        SCOPED_TRACE(track);
        cdrom_tocentry msf{}, lba{};
        msf.cdte_track = lba.cdte_track = static_cast<uint8_t>(track);
        msf.cdte_format = CDROM_MSF;
        lba.cdte_format = CDROM_LBA;
        ASSERT_EQ(ioctl(d.fd(), CDROMREADTOCENTRY, &msf), 0);
        ASSERT_EQ(ioctl(d.fd(), CDROMREADTOCENTRY, &lba), 0);
        // Turns the MSF answer back into an address: 00:02:00 gives 0 + 2 * 75 + 0 - 150 = 0. Both
        // forms must name the same sector.
        EXPECT_EQ(msf.cdte_addr.msf.minute * 4500 + msf.cdte_addr.msf.second * 75 +
                      msf.cdte_addr.msf.frame - 150,
                  lba.cdte_addr.lba);
        // Bit 0x04 of the control field marks a data track; it must be clear on an audio disc, for
        // the lead-out as well.
        EXPECT_EQ(msf.cdte_ctrl & 0x04, 0);
    }
    cdrom_tocentry e{};
    e.cdte_track = 1;
    // 3 is neither CDROM_LBA nor CDROM_MSF. Track 1 exists, so the format is the one thing wrong
    // with this request.
    e.cdte_format = 3;
    EXPECT_EQ(ioctl(d.fd(), CDROMREADTOCENTRY, &e), -1);
    EXPECT_EQ(errno, EINVAL);
    // Now the format is valid and the track is past the last one. The expected error changes from
    // EINVAL to EIO, so callers can tell a malformed request from one the disc cannot answer.
    e.cdte_track = 4;
    e.cdte_format = CDROM_MSF;
    EXPECT_EQ(ioctl(d.fd(), CDROMREADTOCENTRY, &e), -1);
    EXPECT_EQ(errno, EIO);
}

TEST(EmulatedDrive, ReadAudioKeepsTheDriversLimits)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    // Taken from the disc, so the lead-out cases keep their meaning if the image changes length.
    const int end = static_cast<int>(leadout(d.fd()));
    // One read and the errno it must give, 0 for success. Bad arguments expect EINVAL, while
    // well-formed reads that the disc cannot satisfy expect EIO.
    struct read_case {
        const char *name;
        int lba, frames;
        uint8_t format;
        int error;
    };
    // clang-format off
    const read_case cases[] = {
        {"one frame", 0, 1, CDROM_LBA, 0},
        {"a second of frames", 10, 75, CDROM_LBA, 0},
        {"by minutes, seconds and frames", 10, 75, CDROM_MSF, 0},
        {"the last frame", end - 1, 1, CDROM_LBA, 0},
        {"no frames", 0, 0, CDROM_LBA, EINVAL},
        {"more than a second", 0, 76, CDROM_LBA, EINVAL},
        {"before the disc", -1, 1, CDROM_LBA, EINVAL},
        {"no such address format", 0, 1, 7, EINVAL},
        {"into the lead-out", end - 1, 2, CDROM_LBA, EIO},
        {"at the lead-out", end, 1, CDROM_LBA, EIO},
        {"over the unreadable sector", BAD_SECTOR - 3, 4, CDROM_LBA, EIO},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 76 sectors hold the largest request in the table, so even a wrongly accepted one stays
        // inside the buffer. The 0xEE fill shows whether anything was written.
        std::vector<uint8_t> buf(76 * SECTOR, 0xEE);
        EXPECT_EQ(read_audio(d.fd(), c.lba, c.frames, buf.data(), c.format), c.error);
        if (c.error == 0) {
            EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + c.frames * SECTOR),
                      image_sectors(static_cast<uint32_t>(c.lba), static_cast<uint32_t>(c.frames)));
        } else {
            // Compares the whole buffer. The read of sectors 497 to 500 fails on its last sector,
            // and the three readable ones before it must not be delivered either.
            EXPECT_EQ(buf, std::vector<uint8_t>(76 * SECTOR, 0xEE))
                << "a failed read wrote to the buffer";
        }
    }
}

// One MMC command through CDROM_SEND_PACKET or SG_IO, as the caller of each sees it.
struct mmc_answer {
    // False unless the transport reported full success; run_mmc() decides this differently for
    // each transport.
    bool good = false;
    uint8_t key = 0, asc = 0, ascq = 0;
    // Has the length the caller asked for, however much the drive returned; bytes it did not write
    // stay 0.
    std::vector<uint8_t> data;
};

enum class transport { packet, sg_io };

// Sends one command by either transport and reduces the result to the same mmc_answer, so a case
// can run unchanged over both. A refused command is a normal result here and is left for the
// caller to judge.
mmc_answer run_mmc(int fd, transport via, std::vector<uint8_t> cdb, uint32_t length)
{
    mmc_answer a;
    // Zeros, so that a case can see where the drive stopped writing; the CD-Text case depends on
    // this.
    a.data.assign(length, 0);
    uint8_t sense[64] = {};
    // The packet interface takes a fixed 12 bytes. Callers may leave off trailing zeros: {0x25}
    // becomes 0x25 and eleven zeros.
    cdb.resize(12);
    if (via == transport::packet) {
        cdrom_generic_command cgc{};
        request_sense rs{};
        std::copy(cdb.begin(), cdb.end(), cgc.cmd);
        cgc.buffer = a.data.data();
        cgc.buflen = length;
        cgc.sense = &rs;
        // A command without data must say so, or the driver would expect a transfer.
        cgc.data_direction = length ? CGC_DATA_READ : CGC_DATA_NONE;
        int r = ioctl(fd, CDROM_SEND_PACKET, &cgc);
        a.good = r == 0;
        // By this route a refusal makes the ioctl itself fail with EIO; the reason is in the
        // status (2, CHECK CONDITION) and the sense data.
        if (!a.good) {
            EXPECT_EQ(errno, EIO);
            EXPECT_EQ(cgc.stat, 2);
            // Copied as raw bytes so that both transports are decoded by the same lines below. The
            // smaller size bounds the copy on both sides.
            std::memcpy(sense, &rs, sizeof rs < sizeof sense ? sizeof rs : sizeof sense);
        }
    } else {
        sg_io_hdr_t h{};
        h.interface_id = 'S';
        h.dxfer_direction = length ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
        // SG_IO wants the command's real length, which follows from its opcode: 0x12 gives 6, 0x43
        // gives 10 and 0xbe gives 12. The padding added above is not sent.
        h.cmd_len = static_cast<unsigned char>(cdb[0] >= 0xa0 ? 12 : cdb[0] >= 0x20 ? 10 : 6);
        h.cmdp = cdb.data();
        h.dxferp = a.data.data();
        h.dxfer_len = length;
        h.sbp = sense;
        h.mx_sb_len = sizeof sense;
        h.timeout = 10000;
        // Unlike CDROM_SEND_PACKET, this ioctl succeeds even when the drive refuses the command.
        // The outcome is in the three status fields, and all of them must be 0.
        EXPECT_EQ(ioctl(fd, SG_IO, &h), 0);
        a.good = h.status == 0 && h.host_status == 0 && h.driver_status == 0;
        if (!a.good) {
            EXPECT_EQ(h.status, 0x02);
        }
    }
    // Offsets of fixed-format sense data. The mask drops the flag bits that share byte 2 with the
    // key.
    a.key = sense[2] & 0x0f;
    a.asc = sense[12];
    a.ascq = sense[13];
    return a;
}

// MMC answers are big-endian: 00 00 08 00 reads as 2048. Widening each byte before the shift keeps
// the top one out of a signed int's sign bit.
uint32_t be32(const uint8_t *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

class EmulatedMmc : public testing::TestWithParam<transport> {};

TEST_P(EmulatedMmc, AnswersTheCommandsOfAnMmcDrive)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    const uint32_t end = leadout(d.fd());
    // The low 16 bits of the last sector's address, for a command below whose upper address bytes
    // are 0. This holds while the disc is shorter than 65536 sectors.
    const auto last_hi = static_cast<uint8_t>((end - 1) >> 8),
               last_lo = static_cast<uint8_t>(end - 1);
    auto mmc = [&](std::vector<uint8_t> cdb, uint32_t length) {
        return run_mmc(d.fd(), GetParam(), cdb, length);
    };

    EXPECT_TRUE(mmc({0x00}, 0).good);  // TEST UNIT READY
    auto inquiry = mmc({0x12, 0, 0, 0, 36}, 36);
    ASSERT_TRUE(inquiry.good);
    EXPECT_EQ(inquiry.data[0] & 0x1f, 5);  // a CD/DVD device
    auto capacity = mmc({0x25}, 8);
    ASSERT_TRUE(capacity.good);
    // READ CAPACITY names the last sector, not the number of them, hence end - 1.
    EXPECT_EQ(be32(capacity.data.data()), end - 1);
    EXPECT_EQ(be32(capacity.data.data() + 4), 2048u);

    // 0x324 is 804 bytes: a 4-byte header and 100 descriptors of 8, enough for 99 tracks and the
    // lead-out.
    auto toc = mmc({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24}, 0x324);  // format 0, LBA
    ASSERT_TRUE(toc.good);
    // The length field leaves out its own two bytes: 2 more of header and four descriptors (three
    // tracks and the lead-out) make 34.
    EXPECT_EQ(toc.data[0] << 8 | toc.data[1], 2 + 8 * 4);
    EXPECT_EQ(toc.data[4 + 3 * 8 + 2], CDROM_LEADOUT);
    EXPECT_EQ(be32(toc.data.data() + 4 + 3 * 8 + 4), end);
    auto session = mmc({0x43, 0x02, 0x01, 0, 0, 0, 0, 0, 12}, 12);  // format 1, MSF
    ASSERT_TRUE(session.good);
    EXPECT_EQ(session.data[4 + 2], 1);
    EXPECT_EQ(session.data[4 + 6], 2);  // 00:02:00
    auto full = mmc({0x43, 0x02, 0x02, 0, 0, 0, 0, 0x04, 0x00}, 0x400);  // format 2
    ASSERT_TRUE(full.good);
    // Six descriptors of 11 bytes: the points A0, A1 and A2, then the three tracks. With the rest
    // of the header that makes 68.
    EXPECT_EQ(full.data[0] << 8 | full.data[1], 2 + 11 * 6);
    // The third descriptor, after the 4-byte header and two others. Its point A2 carries the
    // lead-out's start as minute, second and frame.
    const uint8_t *a2 = full.data.data() + 4 + 2 * 11;
    EXPECT_EQ(a2[3], 0xa2);
    EXPECT_EQ(a2[8] * 4500u + a2[9] * 75u + a2[10] - 150u, end);

    auto read_cd =
        mmc({0xbe, 0x04, 0, 0, 0, 10, 0, 0, 25, 0xf8}, 25 * SECTOR);  // CD-DA, 25 from 10
    ASSERT_TRUE(read_cd.good);
    EXPECT_EQ(read_cd.data, image_sectors(10, 25));

    auto page = mmc({0x5a, 0, 0x2a, 0, 0, 0, 0, 0, 255}, 255);
    ASSERT_TRUE(page.good);
    // The page follows an 8-byte mode header; the mask removes the flag bits above the page code.
    EXPECT_EQ(page.data[8] & 0x3f, 0x2a);
    EXPECT_EQ(page.data[8 + 5] & 0x01, 1);  // CD-DA commands supported
    auto features = mmc({0x46, 0, 0, 0, 0, 0, 0, 0, 255}, 255);
    ASSERT_TRUE(features.good);
    EXPECT_EQ(features.data[6] << 8 | features.data[7], 0x0008);  // current profile: CD-ROM

    // A command the drive must refuse, with the sense it must give: key 5 for an illegal request,
    // 3 for a medium error. The additional code separates the causes, for instance 0x21 for an
    // address out of range and 0x20 for an unknown command.
    struct refusal {
        const char *name;
        std::vector<uint8_t> cdb;
        uint32_t length;
        uint8_t key, asc;
    };
    // clang-format off
    const refusal refusals[] = {
        {"CD-TEXT", {0x43, 0x02, 0x05, 0, 0, 0, 0, 0x04, 0}, 0x400, 5, 0x24},
        {"a track past the last", {0x43, 0, 0, 0, 0, 0, 4, 0, 255}, 255, 5, 0x24},
        {"READ CD into the lead-out", {0xbe, 0x04, 0, 0, last_hi, last_lo, 0, 0, 2, 0xf8},
         2 * SECTOR, 5, 0x21},
        {"READ CD over the unreadable sector", {0xbe, 0x04, 0, 0, BAD_SECTOR >> 8, BAD_SECTOR & 0xff, 0, 0, 1, 0xf8},
         SECTOR, 3, 0x11},
        {"READ CD of data sectors", {0xbe, 0x08, 0, 0, 0, 0, 0, 0, 1, 0x10}, 2048, 5, 0x64},
        {"a mode page it lacks", {0x5a, 0, 0x01, 0, 0, 0, 0, 0, 255}, 255, 5, 0x24},
        {"READ(12)", {0xa8, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 2048, 5, 0x20},
        {"WRITE(10)", {0x2a, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 5, 0x20},
    };
    // clang-format on
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        auto a = mmc(r.cdb, r.length);
        EXPECT_FALSE(a.good);
        EXPECT_EQ(a.key, r.key);
        EXPECT_EQ(a.asc, r.asc);
        EXPECT_EQ(a.ascq, 0);
    }
}

// The prefix is part of the filter in drive_setups.cpp, "Transports/EmulatedMmc.*". If either
// changes alone, the other setups no longer leave these cases out and run them on the wrong drive.
INSTANTIATE_TEST_SUITE_P(Transports, EmulatedMmc,
                         testing::Values(transport::packet, transport::sg_io),
                         [](const testing::TestParamInfo<transport> &i) {
                             return i.param == transport::packet ? "CdromSendPacket" : "SgIo";
                         });

// The disc's CD-Text through libcdio's own reader of a drive, NULL for a disc without.
class cdio_device {
public:
    // Names the Linux driver outright, so libcdio talks to the device instead of choosing a driver
    // itself.
    cdio_device() : cdio_(cdio_open(std::getenv("CDA_CD_DEVICE"), DRIVER_LINUX)) {}
    ~cdio_device()
    {
        // cdio_open() gives NULL on failure, and the cases assert on get() before they use it.
        if (cdio_)
            cdio_destroy(cdio_);
    }
    cdio_device(const cdio_device &) = delete;
    cdio_device &operator=(const cdio_device &) = delete;
    CdIo_t *get() const { return cdio_; }

private:
    CdIo_t *cdio_;
};

TEST(EmulatedDrive, LibcdioFindsNoCdText)
{
    cdio_device cdio;
    // Checked first, so that a drive which failed to open is not taken for a disc without CD-Text.
    ASSERT_NE(cdio.get(), nullptr);
    EXPECT_EQ(cdio_get_cdtext(cdio.get()), nullptr);
}

TEST(EmulatedDrive, RefusesMalformedSgIo)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    uint8_t cdb[6] = {};
    sg_io_hdr_t h{};
    // The interface id has to be 'S'. The rest is a valid six-byte TEST UNIT READY, so the id is
    // what gets refused, and here the ioctl itself fails instead of reporting a SCSI status.
    h.interface_id = 'Q';
    h.cmd_len = 6;
    h.cmdp = cdb;
    EXPECT_EQ(ioctl(d.fd(), SG_IO, &h), -1);
    EXPECT_EQ(errno, EINVAL);
}

// Run with the tray opening after 2 reads of sectors, and a log that cannot be written.
TEST(Tray, OpensAfterTheReadsGiven)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    std::vector<uint8_t> buf(SECTOR);
    // The two reads go by different routes, the audio ioctl and then READ CD, to show that both
    // count towards the tray's limit. Another read before this point would open the tray too
    // early.
    EXPECT_EQ(read_audio(d.fd(), 0, 1, buf.data()), 0);
    EXPECT_EQ(
        run_mmc(d.fd(), transport::sg_io, {0xbe, 0x04, 0, 0, 0, 1, 0, 0, 1, 0xf8}, SECTOR).good,
        true);
    // The same read that succeeded first now fails, so the open tray is the cause and not the
    // address.
    EXPECT_EQ(read_audio(d.fd(), 0, 1, buf.data()), ENOMEDIUM);
    // The status query still answers with the tray open: the state is its result, not an error.
    EXPECT_EQ(ioctl(d.fd(), CDROM_DRIVE_STATUS, 0), CDS_TRAY_OPEN);
    cdrom_tochdr h{};
    EXPECT_EQ(ioctl(d.fd(), CDROMREADTOCHDR, &h), -1);
    EXPECT_EQ(errno, ENOMEDIUM);
    cdrom_tocentry entry{};
    entry.cdte_track = 1;
    entry.cdte_format = CDROM_MSF;
    cdrom_multisession session{};
    session.addr_format = CDROM_LBA;
    cdrom_mcn mcn{};
    cdrom_subchnl q{};
    q.cdsc_format = CDROM_MSF;
    // The arguments are filled in with valid formats and an existing track, so the missing disc is
    // the reason left for these requests to fail.
    const std::pair<unsigned long, void *> need_a_disc[] = {
        {CDROMREADTOCENTRY, &entry},
        {CDROMMULTISESSION, &session},
        {CDROM_GET_MCN, &mcn},
        {CDROMSUBCHNL, &q},
    };
    for (const auto &[request, arg] : need_a_disc) {
        SCOPED_TRACE(request);
        EXPECT_EQ(ioctl(d.fd(), request, arg), -1);
        EXPECT_EQ(errno, ENOMEDIUM);
    }
    for (transport via : {transport::packet, transport::sg_io}) {
        auto ready = run_mmc(d.fd(), via, {0x00}, 0);
        EXPECT_FALSE(ready.good);
        // Key 2 with code 0x3a means not ready, medium not present: the SCSI counterpart of
        // ENOMEDIUM above.
        EXPECT_EQ(ready.key, 2);
        EXPECT_EQ(ready.asc, 0x3a);
        auto read = run_mmc(d.fd(), via, {0xbe, 0x04, 0, 0, 0, 0, 0, 0, 1, 0xf8}, SECTOR);
        EXPECT_EQ(read.key, 2);
        EXPECT_EQ(read.asc, 0x3a);
        EXPECT_TRUE(run_mmc(d.fd(), via, {0x12, 0, 0, 0, 36}, 36).good) << "INQUIRY needs no disc";
    }
}

// Run on a disc whose first track starts at sector 150: the sectors before it are that
// track's pregap, which a drive reads as the track's own.
TEST(Pregap, ReadsAsTheFirstTrack)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    cdrom_tocentry first{};
    first.cdte_track = 1;
    first.cdte_format = CDROM_LBA;
    ASSERT_EQ(ioctl(d.fd(), CDROMREADTOCENTRY, &first), 0);
    // The spans below are chosen around this start. With another one they would no longer cross
    // from pregap to track.
    ASSERT_EQ(first.cdte_addr.lba, 150);
    // The second span covers sectors 148 to 151, two on each side of the track's start. The
    // members are uint8_t so that they fit the command's single bytes without a narrowing
    // conversion.
    struct span {
        const char *name;
        uint8_t lba, count;
    };
    for (const span &s : {span{"the disc's first sector", 0, 1}, span{"into the track", 148, 4}}) {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> buf(size_t{s.count} * SECTOR);
        EXPECT_EQ(read_audio(d.fd(), s.lba, s.count, buf.data()), 0);
        EXPECT_EQ(buf, image_sectors(s.lba, s.count));
        for (transport via : {transport::packet, transport::sg_io}) {
            auto cd_da = run_mmc(d.fd(), via, {0xbe, 0x04, 0, 0, 0, s.lba, 0, 0, s.count, 0xf8},
                                 s.count * SECTOR);
            ASSERT_TRUE(cd_da.good);
            EXPECT_EQ(cd_da.data, image_sectors(s.lba, s.count));
            // The same sectors asked for as data, 2048 bytes each. Pregap audio must be refused
            // with 0x64, illegal mode for this track, just like audio inside a track.
            auto data = run_mmc(d.fd(), via, {0xbe, 0x08, 0, 0, 0, s.lba, 0, 0, s.count, 0x10},
                                s.count * 2048u);
            EXPECT_FALSE(data.good) << "read as a data sector";
            EXPECT_EQ(data.asc, 0x64);
        }
    }
}

// The file of the disc's packs as READ TOC format 5 returns them: text.cdt, beside the sheet
// (the sheet itself may name the same packs in another form).
std::vector<uint8_t> text_answer()
{
    std::string cue = std::getenv("CDA_CD_EMU_IMAGE");
    // Keeps the directory with its slash. For a bare file name rfind() gives npos, npos + 1 wraps
    // to 0, and the path is just "text.cdt".
    std::ifstream file(cue.substr(0, cue.rfind('/') + 1) + "text.cdt", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CdText, ReadTocFormat5GivesThePacks)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    const std::vector<uint8_t> whole = text_answer();
    // A 4-byte header and more than one 18-byte pack. This also stops the case when the file is
    // missing and reads as empty.
    ASSERT_GT(whole.size(), 4u + 18u);
    const auto size = static_cast<uint32_t>(whole.size());
    // One request: the address form, the track number and the allocation length, which limits how
    // much of the answer may come back.
    struct ask {
        const char *name;
        uint8_t msf, track;
        uint32_t allocation;
    };
    // clang-format off
    const ask asks[] = {
        {"the header, as libcdio asks first", 0x02, 0, 4},
        {"part of the header", 0x02, 0, 2},
        {"into the second pack", 0x02, 0, 4 + 18 + 5},
        {"the whole", 0x02, 0, size},
        {"more room than the answer", 0x02, 0, size + 100},
        {"in LBA, for a track: the same", 0x00, 2, size},
        {"nothing", 0x02, 0, 0},
    };
    // clang-format on
    for (transport via : {transport::packet, transport::sg_io}) {
        for (const ask &a : asks) {
            SCOPED_TRACE(std::string(a.name) + (via == transport::packet ? ", packet" : ", SG_IO"));
            // More than the largest allocation asked for, size + 100, so that bytes written past
            // the allocation show up in the buffer.
            const uint32_t room = size + 200;
            auto answer = run_mmc(d.fd(), via,
                                  {0x43, a.msf, 0x05, 0, 0, 0, a.track,
                                   static_cast<uint8_t>(a.allocation >> 8),
                                   static_cast<uint8_t>(a.allocation)},
                                  room);
            ASSERT_TRUE(answer.good);
            // The answer is cut at the allocation length and never padded up to it: 27 gives 27
            // bytes, and size + 100 gives size.
            const uint32_t given = a.allocation < size ? a.allocation : size;
            EXPECT_EQ(std::vector<uint8_t>(answer.data.begin(), answer.data.begin() + given),
                      std::vector<uint8_t>(whole.begin(), whole.begin() + given));
            EXPECT_EQ(std::vector<uint8_t>(answer.data.begin() + given, answer.data.end()),
                      std::vector<uint8_t>(room - given, 0))
                << "more than the allocation length";
            if (given >= 2) {
                // Stays the same however short the allocation is, so a caller can ask for 4 bytes,
                // learn the full size and then ask again.
                EXPECT_EQ(answer.data[0] << 8 | answer.data[1], static_cast<int>(size - 2))
                    << "the length field: the whole answer's";
            }
        }
    }
}

// The sheet's own text lines by track (0: the disc's), as libcdio names their fields.
std::map<std::pair<int, int>, std::string> sheet_text(const std::string &cue)
{
    const std::map<std::string, cdtext_field_t> fields = {{"TITLE", CDTEXT_FIELD_TITLE},
                                                          {"PERFORMER", CDTEXT_FIELD_PERFORMER},
                                                          {"SONGWRITER", CDTEXT_FIELD_SONGWRITER},
                                                          {"COMPOSER", CDTEXT_FIELD_COMPOSER},
                                                          {"ARRANGER", CDTEXT_FIELD_ARRANGER},
                                                          {"MESSAGE", CDTEXT_FIELD_MESSAGE},
                                                          {"ISRC", CDTEXT_FIELD_ISRC},
                                                          {"CATALOG", CDTEXT_FIELD_UPC_EAN},
                                                          {"GENRE", CDTEXT_FIELD_GENRE}};
    std::map<std::pair<int, int>, std::string> text;
    std::ifstream sheet(cue);
    // Lines before the first TRACK belong to the disc as a whole, which libcdio also counts as
    // track 0.
    int track = 0;
    for (std::string line; std::getline(sheet, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "REM")
            words >> word;  // REM GENRE
        if (word == "TRACK") {
            // Reads the number and leaves the mode: "TRACK 02 AUDIO" gives 2. The lines that
            // follow belong to it until the next TRACK.
            words >> track;
            continue;
        }
        auto field = fields.find(word);
        // Other commands, such as FILE or INDEX, carry no text and are passed over.
        if (field == fields.end())
            continue;
        std::string value;
        std::getline(words >> std::ws, value);
        // Takes off one pair of quotes, leaving unquoted values as they are. The size check keeps
        // a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        text[{track, field->second}] = value;
    }
    return text;
}

TEST(CdText, LibcdioReadsTheSheetsText)
{
    const std::string cue = std::getenv("CDA_CD_EMU_IMAGE");
    const auto want = sheet_text(cue);
    // With nothing to expect, the loop below would merely check that libcdio finds nothing, and
    // pass.
    ASSERT_FALSE(want.empty()) << cue << " holds no text";
    cdio_device cdio;
    ASSERT_NE(cdio.get(), nullptr);
    cdtext_t *text = cdio_get_cdtext(cdio.get());
    ASSERT_NE(text, nullptr);
    const int last = cdio_get_last_track_num(cdio.get());
    for (int track = 0; track <= last; track++) {
        // Relies on the field enumerators being consecutive from TITLE to GENRE.
        for (int field = CDTEXT_FIELD_TITLE; field <= CDTEXT_FIELD_GENRE; field++) {
            SCOPED_TRACE("track " + std::to_string(track) + ", " +
                         cdtext_field2str(static_cast<cdtext_field_t>(field)));
            const char *got = cdtext_get_const(text, static_cast<cdtext_field_t>(field),
                                               static_cast<track_t>(track));
            // Checked both ways: text in the sheet must come back exactly, and a field the sheet
            // lacks must be NULL, so text filed under a wrong track or field fails too.
            auto it = want.find({track, field});
            if (it == want.end())
                EXPECT_EQ(got, nullptr);
            else
                EXPECT_STREQ(got, it->second.c_str());
        }
    }
}

}  // namespace

namespace {

// Run with a delay of 30 ms a request: only a lower bound, so a slow machine cannot fail it.
TEST(Delay, SlowsEachRequest)
{
    device d;
    ASSERT_GE(d.fd(), 0);
    // Started after the device is open, so the time measured is that of the requests: three at 30
    // ms make the 90 below. A steady clock is not moved by changes to the system time.
    auto begin = std::chrono::steady_clock::now();
    cdrom_tochdr h{};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(ioctl(d.fd(), CDROMREADTOCHDR, &h), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(90));
}

}  // namespace
