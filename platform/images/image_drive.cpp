#include "image_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "failure.h"
#include "quoted_text.h"

namespace cda_platform {

size_t image_layout::add_source(std::unique_ptr<image_source> source, const std::string &path)
{
    add_file(path);
    sources_.push_back(std::move(source));
    return sources_.size() - 1;
}

void image_layout::add_file(const std::string &path)
{
    if (std::find(files_.begin(), files_.end(), path) == files_.end())
        files_.push_back(path);
}

// Extents abut: each starts at the sample count reached so far. A range that carries on the last
// one lengthens it, so samples 0 to 587 and then 588 to 1,175 of one source make a single extent
// of 1,176. Silence and unreadable stretches merge whatever their `first`, which has no meaning
// for them.
void image_layout::append(size_t source, uint64_t first, uint64_t count)
{
    // An empty extent would share its start with the next one and break the search in
    // read_sectors.
    if (count == 0)
        return;
    if (!extents_.empty()) {
        extent &last = extents_.back();
        if (last.source == source &&
            (source == SILENCE || source == UNREADABLE || last.first + last.count == first)) {
            last.count += count;
            samples_ += count;
            return;
        }
    }
    extents_.push_back(extent{samples_, count, source, first});
    samples_ += count;
}

void image_layout::append_silence(uint64_t count)
{
    append(SILENCE, 0, count);
}

void image_layout::append_unreadable(uint64_t count)
{
    append(UNREADABLE, 0, count);
}

// At 1,000 samples, 412 lie in the last sector and 176 of silence bring it to 1,176. The outer
// remainder turns a full 588 into 0 when the layout already ends on a boundary.
void image_layout::pad_to_sector()
{
    append_silence((SECTOR_SAMPLES - samples_ % SECTOR_SAMPLES) % SECTOR_SAMPLES);
}

class image_drive : public fixed_disc_drive {
public:
    image_drive(image_layout layout, const CDROM_TOC &toc, uint32_t leadout, std::string sheet,
                disc_text text)
        : fixed_disc_drive(toc, leadout), layout_(std::move(layout)), text_(std::move(text))
    {
        files_.push_back(std::move(sheet));
        // Taken from the member, as the parameter was moved from above.
        files_.insert(files_.end(), layout_.files_.begin(), layout_.files_.end());
    }

    std::vector<std::string> files() const override { return files_; }
    disc_text text() const override { return text_; }

protected:
    bool read_sectors(uint32_t lba, uint32_t count, uint8_t *out) override
    {
        uint64_t sample = uint64_t{lba} * SECTOR_SAMPLES,
                 end = sample + uint64_t{count} * SECTOR_SAMPLES;
        const auto &extents = layout_.extents_;
        // Finds the first extent that starts after the sample; the one before it holds the sample.
        auto it =
            std::upper_bound(extents.begin(), extents.end(), sample,
                             [](uint64_t f, const image_layout::extent &e) { return f < e.start; });
        // One read at a time: extents and callers may share a source, and its file has a single
        // position.
        std::lock_guard<std::mutex> lock(mutex_);
        // Stepping to the next extent works because they abut; the sectors asked for must lie
        // inside the layout, as the end is not tested here. With extents of 1,000 and 176 samples,
        // sector 1 takes 412 samples from the first and 176 from the second.
        for (--it; sample < end; ++it) {
            uint64_t within = sample - it->start;
            uint64_t n = std::min(it->count - within, end - sample);
            // Fails the whole call, even when earlier sectors are already in `out`.
            if (it->source == image_layout::UNREADABLE)
                return false;
            if (it->source == image_layout::SILENCE)
                std::memset(out, 0, static_cast<size_t>(n * SAMPLE_BYTES));
            else if (!layout_.sources_[it->source]->read(it->first + within, n, out))
                return false;
            out += n * SAMPLE_BYTES;
            sample += n;
        }
        return true;
    }

private:
    std::mutex mutex_;
    image_layout layout_;
    const disc_text text_;
    std::vector<std::string> files_;
};

bool image_parts::open(const std::string &path, const std::string &kind, size_t *index,
                       image_file *file, std::string *error)
{
    if (!open_image_file(path, file, error))
        return false;
    auto known = opened_.find(file->identity + " " + kind);
    if (known == opened_.end())
        return true;
    *index = known->second;
    file->stream.reset();
    return true;
}

bool image_parts::raw(const std::string &path, uint32_t phase, bool big_endian, size_t *index,
                      std::string *error)
{
    std::string kind = std::to_string(phase) + (big_endian ? "b" : "l");
    image_file file;
    if (!open(path, kind, index, &file, error))
        return false;
    if (!file.stream)
        return true;
    std::string identity = file.identity;
    std::unique_ptr<image_source> source =
        open_raw_source(std::move(file), path, phase, big_endian, error);
    if (!source)
        return false;
    *index = layout_.add_source(std::move(source), path);
    opened_.emplace(identity + " " + kind, *index);
    return true;
}

bool image_parts::sound(const std::string &path, size_t *index, std::string *error)
{
    image_file file;
    if (!open(path, "sound", index, &file, error))
        return false;
    if (!file.stream)
        return true;
    std::string identity = file.identity;
    std::unique_ptr<image_source> source = open_sound_file(std::move(file), path, error);
    if (!source)
        return false;
    *index = layout_.add_source(std::move(source), path);
    opened_.emplace(identity + " sound", *index);
    return true;
}

bool image_file_size(const std::string &path, uint64_t *size, std::string *error)
{
    image_file file;
    if (!open_image_file(path, &file, error))
        return false;
    *size = file.size;
    return true;
}

std::shared_ptr<cd_drive> make_image_drive(const std::string &source, image_layout layout,
                                           uint8_t first_track,
                                           const std::vector<track_layout> &tracks,
                                           std::string *error, disc_text text)
{
    // Compared in 64 bits, before the cast below could cut a huge layout down to a small lead-out.
    // Exactly 99 minutes still passes.
    if (layout.samples() / SECTOR_SAMPLES > frames_of_msf(99, 0, 0))
        return image_failure(source, "longer than 99 minutes", error);
    // Worked out before the layout is moved into the drive.
    auto leadout = static_cast<uint32_t>(layout.samples() / SECTOR_SAMPLES);
    CDROM_TOC toc = make_toc(first_track, tracks, leadout);
    return std::make_shared<image_drive>(std::move(layout), toc, leadout, source, std::move(text));
}

// Without a drive the notes are dropped, and the error alone speaks for the sheet.
void add_notes(const std::string &sheet, const std::shared_ptr<cd_drive> &drive,
               const std::vector<std::string> &found, std::vector<std::string> *notes)
{
    if (drive && notes)
        for (const std::string &note : found)
            notes->push_back(quoted_text(sheet) + " " + note);
}

// Returns null so that a reader can fail and return in one statement.
std::shared_ptr<cd_drive> image_failure(const std::string &source, const std::string &reason,
                                        std::string *error)
{
    fail(error, "cannot open disc image or device " + quoted_text(source) +
                    (reason.empty() ? "" : ": " + reason));
    return nullptr;
}

}  // namespace cda_platform
