// The drives of disc images and CD devices, through libcdio: open_source() outside Windows.
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <filesystem>
#include <mutex>

#include "bin_cue_drive.h"
#include "device_table.h"

namespace cda_platform {

namespace {

// The device layer reports through its results; libcdio would print to stderr.
void quiet_log(cdio_log_level_t, const char[]) {}

// Larger reads fail on Linux devices (CDROMREADAUDIO takes up to a second of frames).
constexpr uint32_t MAX_SECTORS_PER_READ = 75;

class cdio_drive : public fixed_disc_drive {
public:
    cdio_drive(CdIo_t *cdio, const CDROM_TOC &toc, uint32_t leadout, std::string data_file)
        : fixed_disc_drive(toc, leadout), cdio_(cdio), data_file_(std::move(data_file)) {}
    ~cdio_drive() override { cdio_destroy(cdio_); }
    cdio_drive(const cdio_drive &) = delete;
    cdio_drive &operator=(const cdio_drive &) = delete;

protected:
    bool read_sectors(uint32_t lba, uint32_t count, uint8_t *out) override {
        auto lsn = static_cast<lsn_t>(lba);
        std::lock_guard<std::mutex> lock(mutex_);
        for (uint32_t done = 0; done < count;) {
            uint32_t n = count - done < MAX_SECTORS_PER_READ ? count - done : MAX_SECTORS_PER_READ;
            if (cdio_read_audio_sectors(cdio_, out + uint64_t{done} * SECTOR_BYTES, lsn + done, n) !=
                DRIVER_OP_SUCCESS)
                return false;
            done += n;
        }
        // libcdio reports a read of a .bin that has shrunk since it was opened as whole,
        // leaving the rest of the buffer unwritten; a device fails such a read.
        if (!data_file_.empty()) {
            std::error_code ec;
            uint64_t size = std::filesystem::file_size(data_file_, ec);
            if (ec || size < (uint64_t{lba} + count) * SECTOR_BYTES)
                return false;
        }
        return true;
    }

private:
    std::mutex mutex_;
    CdIo_t *cdio_;
    const std::string data_file_;  // the .bin of a cue sheet, else empty
};

std::shared_ptr<cd_drive> fail(const std::string &source, const char *reason, std::string *error) {
    if (error) {
        *error = "cannot open disc image or device '" + source + "'";
        if (reason)
            *error += std::string(": ") + reason;
    }
    return nullptr;
}

bool cue_sheet_name(const std::string &source) {
    if (source.size() < 4)
        return false;
    std::string extension = source.substr(source.size() - 4);
    for (char &c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".cue";
}

}  // namespace

std::shared_ptr<cd_drive> open_source(const std::string &source, std::string *error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cdio_log_set_handler(quiet_log); });

    std::error_code ec;
    if (!std::filesystem::exists(source, ec))
        return fail(source, "no such file", error);
    CdIo_t *cdio = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    // libcdio reads the data of "x.cue" from "x.bin" only, whatever the sheet names: other
    // sheets go to the portable reader.
    if (cdio == nullptr)
        return cue_sheet_name(source) ? open_bin_cue(source, error) : fail(source, nullptr, error);

    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        first + count - 1 > CDIO_CD_MAX_TRACKS || leadout == CDIO_INVALID_LSN || leadout < 0) {
        cdio_destroy(cdio);
        return fail(source, "no disc or no table of contents", error);
    }
    std::vector<track_layout> tracks;
    for (track_t track = first; track < first + count; track++) {
        lsn_t start = cdio_get_track_lsn(cdio, track);
        if (start == CDIO_INVALID_LSN || start < 0 || start > leadout) {
            cdio_destroy(cdio);
            return fail(source, "damaged table of contents", error);
        }
        tracks.push_back(track_layout{static_cast<uint32_t>(start),
                                      cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO});
    }
    auto leadout_lba = static_cast<uint32_t>(leadout);
    const char *bin = cdio_get_driver_id(cdio) == DRIVER_BINCUE ? cdio_get_arg(cdio, "source") : nullptr;
    auto drive = std::make_shared<cdio_drive>(cdio, make_toc(first, tracks, leadout_lba), leadout_lba,
                                              bin ? bin : "");
    return drive;
}

}  // namespace cda_platform
