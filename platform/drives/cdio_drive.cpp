#include "cdio_drive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "cd_text_packs.h"
#include "cdio_library.h"
#include "failure.h"
#include "image_drive.h"

namespace cda_platform {

namespace {

struct cdio_destroyer {
    void operator()(CdIo_t *cdio) const { cdio_destroy(cdio); }
};
using unique_cdio = std::unique_ptr<CdIo_t, cdio_destroyer>;

// Bytes placed at the end of a read of an image before libcdio fills it.
constexpr uint8_t UNWRITTEN[16] = {0x9e, 0x3c, 0x71, 0x05, 0xd2, 0x48, 0xaf, 0x13,
                                   0x6b, 0xe7, 0x20, 0x94, 0x5d, 0xc8, 0x0a, 0xb6};

// The longest answer READ TOC format 5 may give.
constexpr unsigned CD_TEXT_REPLY_MAX =
    CD_TEXT_HEADER_BYTES + CD_TEXT_MAX_PACKS * CD_TEXT_PACK_BYTES;

// A device's CD-Text, read once with a command of its own: one whose read fails has none.
// libcdio's own device path asks twice and parses as many bytes as the second answer
// claims, past its buffer where the two differ; here the packs are what the one answer
// holds.
disc_text read_device_cd_text(CdIo_t *cdio, int first, int last)
{
    std::vector<uint8_t> reply(CD_TEXT_REPLY_MAX);
    mmc_cdb_t cdb = {{0}};
    CDIO_MMC_SET_COMMAND(cdb.field, CDIO_MMC_GPCMD_READ_TOC);
    cdb.field[1] = CDIO_CDROM_MSF;
    cdb.field[2] = CDIO_MMC_READTOC_FMT_CDTEXT;
    CDIO_MMC_SET_READ_LENGTH16(cdb.field, CD_TEXT_REPLY_MAX);
    if (mmc_run_cmd(cdio, *mmc_timeout_ms, &cdb, SCSI_MMC_DATA_READ, CD_TEXT_REPLY_MAX,
                    reply.data()) != DRIVER_OP_SUCCESS)
        return {};
    size_t claimed = size_t{reply[0]} << 8 | reply[1];  // the reserved bytes and the packs
    size_t packs = claimed < 2 ? 0 : std::min(claimed - 2, reply.size() - 4);
    return read_cd_text_packs(reply.data() + 4, packs - packs % CD_TEXT_PACK_BYTES, first, last);
}

// The most one read asks a device for: the sr driver takes a second of CD-DA frames a
// request at the most.
constexpr uint32_t MAX_SECTORS_PER_READ = 75;

class cdio_drive : public fixed_disc_drive {
public:
    cdio_drive(unique_cdio cdio, const CDROM_TOC &toc, uint32_t leadout, std::string source,
               bool image, uint64_t image_size, disc_text text)
        : fixed_disc_drive(toc, leadout), cdio_(std::move(cdio)), source_(std::move(source)),
          image_(image), image_size_(image_size), text_(std::move(text))
    {
    }

    std::vector<std::string> files() const override { return {source_}; }
    disc_text text() const override { return text_; }

    std::string failure_reason() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return not_ready_ ? DRIVE_NOT_READY : changed_ ? DISC_CHANGED : "";
    }

    // A device pays its latency on every command; an image is read from the page cache. A
    // device that cannot tell whether its disc changed is not read ahead: what it held
    // could be another disc's.
    uint32_t read_ahead_end(uint32_t lba) override
    {
        return !image_ && !no_change_check_ ? track_end(lba) : 0;
    }

    // One command to the drive (the sr driver's check of its events), asked once a read that
    // reached the drive. Once the disc changed, the table read at open is another disc's:
    // every later read fails.
    bool disc_changed() override
    {
        if (image_ || no_change_check_)
            return false;  // a drive that cannot say is asked no more
        std::lock_guard<std::mutex> lock(mutex_);
        if (changed_)
            return true;
        // 1 once the tray has opened or the disc changed, until the next call; below 0 where
        // the drive cannot say.
        int changed = cdio_get_media_changed(cdio_.get());
        if (changed < 0)
            no_change_check_ = true;
        if (changed <= 0)
            return false;
        changed_ = true;
        // Rare: whether the tray stands open, which the reason then gives instead.
        not_ready_ = mmc_test_unit_ready(cdio_.get(), 0) != DRIVER_OP_SUCCESS &&
                     sense_key() == CDIO_MMC_SENSE_KEY_NOT_READY;
        return true;
    }

protected:
    bool read_sectors(uint32_t lba, uint32_t count, uint8_t *out) override
    {
        auto lsn = static_cast<lsn_t>(lba);
        std::lock_guard<std::mutex> lock(mutex_);
        if (changed_)
            return false;
        bool maybe_short = false;
        for (uint32_t done = 0; done < count;) {
            uint32_t n = count - done < MAX_SECTORS_PER_READ ? count - done : MAX_SECTORS_PER_READ;
            uint8_t *at = out + uint64_t{done} * SECTOR_BYTES;
            uint8_t *tail = at + uint64_t{n} * SECTOR_BYTES - sizeof UNWRITTEN;
            if (image_)
                std::memcpy(tail, UNWRITTEN, sizeof UNWRITTEN);
            if (read_audio(at, lsn + done, n) != DRIVER_OP_SUCCESS) {
                int asc = -1;
                int key = image_ ? -1 : sense_key(&asc);
                not_ready_ = key == CDIO_MMC_SENSE_KEY_NOT_READY;
                // The drive's first answer after a disc change (sense 6/28/00); another
                // attention (a reset, 6/29) leaves the disc as it was.
                changed_ = key == CDIO_MMC_SENSE_KEY_UNIT_ATTENTION && asc == 0x28;
                return false;
            }
            maybe_short =
                maybe_short || (image_ && std::memcmp(tail, UNWRITTEN, sizeof UNWRITTEN) == 0);
            done += n;
        }
        not_ready_ = false;
        // libcdio reports a read of an image that has shrunk since it was opened as whole,
        // leaving the rest of the buffer unwritten: the marker left in place at the end of a
        // read sends for the image's size, a stat only then (it cost 15 % of a rip after every
        // read). Audio that happens to end in the marker costs a stat, nothing more.
        if (maybe_short) {
            std::error_code ec;
            uint64_t size = std::filesystem::file_size(source_, ec);
            if (ec || size < image_size_)
                return false;
        }
        return true;
    }

private:
    // A device's sectors with one READ CD, the command libcdio's audio read sends, without
    // that read's first asking for the whole table of contents again, a command a track;
    // an image's through libcdio.
    driver_return_code_t read_audio(uint8_t *at, lsn_t lsn, uint32_t n)
    {
        if (image_)
            return cdio_read_audio_sectors(cdio_.get(), at, lsn, n);
        mmc_cdb_t cdb = {{0}};
        CDIO_MMC_SET_COMMAND(cdb.field, CDIO_MMC_GPCMD_READ_CD);
        CDIO_MMC_SET_READ_TYPE(cdb.field, CDIO_MMC_READ_TYPE_CDDA);
        CDIO_MMC_SET_READ_LBA(cdb.field, lsn);
        CDIO_MMC_SET_READ_LENGTH24(cdb.field, n);
        cdb.field[9] = 0x78;  // the headers, the user data, EDC and ECC: all of a CD-DA sector
        return mmc_run_cmd(cdio_.get(), *mmc_timeout_ms, &cdb, SCSI_MMC_DATA_READ, n * SECTOR_BYTES,
                           at);
    }

    // The sense key of the drive's answer to the last command, or -1; its additional sense
    // code into *asc where asked for and given, else -1.
    int sense_key(int *asc = nullptr)
    {
        cdio_mmc_request_sense_t *sense = nullptr;
        int bytes = mmc_last_cmd_sense(cdio_.get(), &sense);
        int key = bytes >= 3 && sense ? sense->sense_key : -1;
        if (asc)
            *asc = bytes >= 13 && sense ? sense->asc : -1;
        cdio_free(sense);
        return key;
    }

    std::mutex mutex_;
    unique_cdio cdio_;
    const std::string source_;  // the device or the image file
    const bool image_;
    const uint64_t image_size_;
    const disc_text text_;  // read once at open
    bool not_ready_ = false;  // the last read failed as the drive had no disc to read
    bool changed_ = false;  // the disc changed after the table was read: no read succeeds
    std::atomic<bool> no_change_check_{false};
};

// The table as libcdio reads it from an image; false where it is none or damaged.
bool table_from_libcdio(CdIo_t *cdio, disc_table *table, const char **reason)
{
    *table = {};
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    *reason = "no disc or no table of contents";
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        first + count - 1 > CDIO_CD_MAX_TRACKS || leadout == CDIO_INVALID_LSN || leadout < 0)
        return false;
    *reason = "damaged table of contents";
    for (track_t track = first; track < first + count; track++) {
        lsn_t start = cdio_get_track_lsn(cdio, track);
        if (start == CDIO_INVALID_LSN || start < 0 || start > leadout)
            return false;
        uint8_t flags = 0;
        if (cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE)
            flags |= TOC_PRE_EMPHASIS;
        if (cdio_get_track_copy_permit(cdio, track) == CDIO_TRACK_FLAG_TRUE)
            flags |= TOC_COPY_PERMITTED;
        if (cdio_get_track_channels(cdio, track) == 4)
            flags |= TOC_FOUR_CHANNEL;
        table->tracks.push_back(
            track_layout{static_cast<uint32_t>(start),
                         cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO, 0, flags});
    }
    table->first = static_cast<uint8_t>(first);
    table->leadout = static_cast<uint32_t>(leadout);
    return true;
}

// The longest answer READ TOC format 0 may give: its header, 99 tracks and the lead-out.
constexpr unsigned TOC_ANSWER_MAX = 4 + 8 * (CDIO_CD_MAX_TRACKS + 1);

// The table of a device, read with one READ TOC (format 0, addresses as LBAs): libcdio's
// device path asks the sr driver for the header and then for each track and the lead-out
// apart, a command to the drive each. False where the answer is none or damaged.
bool read_device_table(CdIo_t *cdio, disc_table *table, const char **reason)
{
    uint8_t answer[TOC_ANSWER_MAX] = {};
    mmc_cdb_t cdb = {{0}};
    CDIO_MMC_SET_COMMAND(cdb.field, CDIO_MMC_GPCMD_READ_TOC);
    cdb.field[2] = CDIO_MMC_READTOC_FMT_TOC;
    CDIO_MMC_SET_READ_LENGTH16(cdb.field, TOC_ANSWER_MAX);
    *reason = "no disc or no table of contents";
    if (mmc_run_cmd(cdio, *mmc_timeout_ms, &cdb, SCSI_MMC_DATA_READ, TOC_ANSWER_MAX, answer) !=
        DRIVER_OP_SUCCESS)
        return false;
    *reason = "damaged table of contents";
    return read_toc_answer(answer, sizeof answer, table);
}

// A drive of `driver` over `source`: none, with `fails` as the reason, where libcdio
// cannot open it, and with `kind` (what libcdio reads) where libcdio cannot be loaded.
std::shared_ptr<cd_drive> open_cdio(const std::string &source, driver_id_t driver, const char *kind,
                                    const char *fails, const std::vector<uint8_t> &cd_text,
                                    std::string *error)
{
    std::string why;
    if (!load_cdio(&why))
        return image_failure(source, std::string(kind) + " are read through libcdio: " + why,
                             error);
    unique_cdio cdio(cdio_open(source.c_str(), driver));
    if (!cdio)
        return image_failure(source, fails, error);
    bool image = cdio_get_driver_id(cdio.get()) == DRIVER_NRG;
    disc_table table;
    const char *reason = nullptr;
    if (image ? !table_from_libcdio(cdio.get(), &table, &reason)
              : !read_device_table(cdio.get(), &table, &reason))
        return image_failure(source, reason, error);
    std::error_code ec;
    uint64_t size = image ? std::filesystem::file_size(source, ec) : 0;
    int last = table.first + static_cast<int>(table.tracks.size()) - 1;
    disc_text text = image ? read_cd_text_packs(cd_text.data(), cd_text.size(), table.first, last)
                           : read_device_cd_text(cdio.get(), table.first, last);
    return std::make_shared<cdio_drive>(
        std::move(cdio), make_toc(table.first, table.tracks, table.leadout), table.leadout, source,
        image, ec ? 0 : size, std::move(text));
}

}  // namespace

bool read_toc_answer(const uint8_t *answer, size_t size, disc_table *table)
{
    *table = {};
    if (size < 4)
        return false;
    size_t claimed = size_t{answer[0]} << 8 | answer[1];  // the track numbers and descriptors
    unsigned first = answer[2], last = answer[3];
    if (first < 1 || last < first || last > CDIO_CD_MAX_TRACKS ||
        claimed < 2 + 8 * (last - first + 2) || claimed > size - 2)
        return false;
    uint32_t before = 0;
    for (unsigned i = 0; i <= last - first + 1; i++) {
        const uint8_t *d = answer + 4 + 8 * i;
        unsigned number = i <= last - first ? first + i : unsigned{CDIO_CDROM_LEADOUT_TRACK};
        uint32_t lba = uint32_t{d[4]} << 24 | uint32_t{d[5]} << 16 | uint32_t{d[6]} << 8 | d[7];
        // Each track where its number says, after the one before it; the lead-out last.
        if (d[2] != number || lba < before || lba > CDIO_CD_MAX_LSN)
            return false;
        before = lba;
        if (number == CDIO_CDROM_LEADOUT_TRACK)
            table->leadout = lba;
        else
            table->tracks.push_back(
                track_layout{lba, (d[1] & 0x04) != 0, 0, uint8_t(d[1] & TOC_AUDIO_FLAGS)});
    }
    table->first = static_cast<uint8_t>(first);
    return true;
}

std::vector<std::string> cdio_device_names(std::string *error)
{
    std::vector<std::string> names;
    std::string why;
    if (!load_cdio(&why)) {
        fail(error, "the system's CD drives are found through libcdio: " + why);
        return names;
    }
    char **devices = cdio_get_devices(DRIVER_DEVICE);
    for (char **d = devices; d && *d; ++d)
        names.emplace_back(*d);
    cdio_free_device_list(devices);
    return names;
}

std::shared_ptr<cd_drive> open_cdio_device(const std::string &device, std::string *error)
{
    return open_cdio(device, DRIVER_DEVICE, "CD devices",
                     "a device that is no CD drive, or cannot be opened", {}, error);
}

std::shared_ptr<cd_drive> open_cdio_nero_image(const std::string &path,
                                               const std::vector<uint8_t> &cd_text,
                                               std::string *error)
{
    return open_cdio(path, DRIVER_NRG, "Nero images", "a Nero image libcdio cannot read", cd_text,
                     error);
}

}  // namespace cda_platform
