// Writes the seed corpora of the fuzz targets: real DTS frame heads in their four forms,
// track files, and drive sessions laid out as the drive targets decode their input.
// Usage: cda_fuzz_make_seeds tests/data/dts_head.be16 tests/fuzz/corpus
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cd_drive.h"
#include "device_layer.h"
#include "dts_forms.h"
#include "fuzz_inputs.h"
#include "memory_drive.h"

namespace {

using cda_platform::SECTOR_BYTES;
using bytes = std::vector<uint8_t>;

// main sets this from its second argument before any seed function runs, since write builds each
// path from it.
std::string out_dir;
// Starts true and is only ever cleared, so one seed that fails does not stop the others from being
// written, yet main still ends with exit status 1.
bool all_written = true;

// Creates the target's folder when it is absent and replaces a seed of the same name. A folder
// that cannot be made throws out of here, while a file that cannot be written is reported and
// noted in all_written.
void write(const std::string &target, const std::string &name, const bytes &data)
{
    std::filesystem::create_directories(out_dir + "/" + target);
    std::ofstream out(out_dir + "/" + target + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
    // A failed open leaves the stream in its failed state through the write, so this one test
    // covers both steps.
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        all_written = false;
    }
}

// An input as FuzzedDataProvider takes it apart: byte strings from the front, numbers from
// the back, each number's most significant byte consumed first (so stored last).
class provider_input {
public:
    void text(const std::string &s) { front_.insert(front_.end(), s.begin(), s.end()); }
    void raw(const void *p, size_t n)
    {
        const auto *b = static_cast<const uint8_t *>(p);
        front_.insert(front_.end(), b, b + n);
    }
    // ConsumeIntegralInRange(min, max) with max - min == range gives min + value.
    void number(uint64_t value, uint64_t range)
    {
        // The byte count follows from the range, not from the value, because the provider takes
        // bytes until the range is used up: 0 takes none, 0xFF one, 0x100 two and UINT32_MAX four.
        // A range that differs from the target's shifts every number after it. The limit of 8
        // keeps the shift below 64 bits.
        int count = 0;
        while (count < 8 && (range >> (8 * count)) > 0)
            ++count;
        // The top byte is pushed first. With a two-byte range, 600 (0x258) goes in as 02, 58.
        // data() reverses the list, so 02 ends up last in the file and is the first one consumed.
        // The value must not exceed the range, or the provider reduces it modulo range + 1.
        for (int i = count - 1; i >= 0; --i)
            back_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void u32(uint32_t v) { number(v, UINT32_MAX); }
    // The provider adds the number it read to INT64_MIN, so what is stored is v - INT64_MIN, which
    // equals v with its top bit flipped: INT64_MIN is stored as 0, and 0 as 0x8000000000000000.
    void i64(int64_t v) { number(static_cast<uint64_t>(v) ^ (uint64_t{1} << 63), UINT64_MAX); }
    // ConsumeBool takes a whole byte and keeps its lowest bit, hence the range of 0xFF and not 1.
    void flag(bool b) { number(b, 0xFF); }

    bytes data() const
    {
        // The numbers are turned round here, once, so that callers can add them in the order in
        // which the target consumes them.
        bytes out = front_;
        out.insert(out.end(), back_.rbegin(), back_.rend());
        return out;
    }

private:
    bytes front_, back_;
};

// A session of a drive target: its operations as run_operations (faulty_drive.h) reads them.
template <typename Operation>
struct drive_session {
    provider_input in;

    void op(Operation o)
    {
        // The range has to be kMaxValue of the same enumeration the target uses, so adding an
        // operation there changes what old seeds mean and they need to be made again.
        in.number(static_cast<uint64_t>(o), static_cast<uint64_t>(Operation::kMaxValue));
    }
    void short_read(uint32_t reported)
    {
        // The operation comes before its argument, because the target knows which argument to read
        // only once it has the operation.
        op(Operation::short_read);
        in.u32(reported);
    }
};

CDROM_TOC toc_of(uint8_t first_track, const std::vector<uint32_t> &starts, uint32_t leadout)
{
    // Starts and lead-out are sector numbers, and tracks count up from first_track: toc_of(5, {0,
    // 300, 900}, 1800) puts track 6 at sector 300.
    std::vector<cda_platform::track_layout> tracks;
    for (uint32_t s : starts)
        tracks.push_back({s, false});
    return cda_platform::make_toc(first_track, tracks, leadout);
}

// ---- fuzz_detect_dts ----

// 16-bit stereo samples of a 1 kHz tone at 44.1 kHz, little-endian as on an audio CD.
bytes tone(size_t size)
{
    bytes out;
    // Stops when another four-byte stereo frame would no longer fit, so a size that is not a
    // multiple of 4 is rounded down.
    for (size_t i = 0; out.size() + 4 <= size; ++i) {
        double t = static_cast<double>(i) / 44100;
        auto sample = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * t));
        for (int channel = 0; channel < 2; ++channel) {
            out.push_back(static_cast<uint8_t>(sample));
            // The sample becomes unsigned before the shift, so a negative one gives its plain
            // upper byte: -2 is 0xFFFE and is stored as FE, FF.
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        }
    }
    return out;
}

void dts_seeds(const bytes &head)
{
    using cda_mkdisc::dts_form;
    // The head is read as 16-bit big-endian, and the other three forms are derived from it, so all
    // four seeds carry the same frame data.
    const struct {
        dts_form form;
        const char *name;
    } forms[] = {{dts_form::be16, "dts_be16"},
                 {dts_form::le16, "dts_le16"},
                 {dts_form::be14, "dts_be14"},
                 {dts_form::le14, "dts_le14"}};
    for (const auto &f : forms)
        write("fuzz_detect_dts", f.name, cda_mkdisc::convert_dts(head, f.form));
    // A header need not open the block: here one follows a sector of audio.
    bytes behind = tone(SECTOR_BYTES);
    bytes le14 = cda_mkdisc::convert_dts(head, dts_form::le14);
    behind.insert(behind.end(), le14.begin(), le14.end());
    write("fuzz_detect_dts", "dts_le14_after_audio", behind);
    write("fuzz_detect_dts", "pcm_tone", tone(SECTOR_BYTES));
    write("fuzz_detect_dts", "silence", bytes(SECTOR_BYTES));
}

// ---- fuzz_probe ----

void probe_seeds()
{
    // The image is left empty because only the 44-byte track file is asked for, never a sector.
    // The drive has to be mounted first, as track_file finds it by its letter.
    auto drive = std::make_shared<cda_platform::memory_drive>(toc_of(1, {0, 600}, 1200), bytes());
    cda_platform::mount('D', drive);
    uint8_t track[44];
    if (!cda_platform::track_file("D:\\Track02.cda", track)) {
        std::fprintf(stderr, "no track file\n");
        all_written = false;
        return;
    }
    cda_platform::unmount_all();
    bytes file(track, track + sizeof track);
    write("fuzz_probe", "track_file", file);
    write("fuzz_probe", "track_file_short_by_one", bytes(file.begin(), file.end() - 1));
    bytes cdxa = file;
    // Bytes 8 to 11 of a RIFF file hold its form type. Changing only these gives a file that
    // differs from a real track file in nothing but the type.
    std::memcpy(cdxa.data() + 8, "CDXA", 4);
    write("fuzz_probe", "riff_cdxa", cdxa);
    bytes wave = file;
    std::memcpy(wave.data() + 8, "WAVE", 4);
    write("fuzz_probe", "riff_wave", wave);
    write("fuzz_probe", "empty", bytes());
}

// ---- fuzz_track_reader ----

namespace reader {

using cda_fuzz::reader_input::operation;

struct session : drive_session<operation> {
    session(const std::string &name, const CDROM_TOC &toc, bool toc_fails, uint32_t image_sectors)
    {
        // These calls follow the order in which the fuzz target consumes its input: name length,
        // name, table, failure flag, image size. The length is stored among the numbers at the
        // back, the name and the raw table at the front. A name longer than MAX_NAME_BYTES would
        // not decode to itself.
        in.number(name.size(), cda_fuzz::reader_input::MAX_NAME_BYTES);
        in.text(name);
        in.raw(&toc, sizeof toc);
        in.flag(toc_fails);
        in.number(image_sectors, cda_fuzz::MAX_IMAGE_SECTORS);
    }
    void read(uint32_t size)
    {
        op(operation::read);
        in.number(size, cda_fuzz::reader_input::MAX_READ_BYTES);
    }
    void seek(uint32_t sector)
    {
        op(operation::seek);
        in.u32(sector);
    }
};

void seeds()
{
    const char *target = "fuzz_track_reader";
    {
        session s("D:\\Track01.cda", toc_of(1, {0}, 600), false, 600);
        for (int i = 0; i < 20; ++i)
            s.read(20 * SECTOR_BYTES);
        write(target, "track01_read_to_end", s.in.data());
    }
    {
        // Reads of sizes that are not whole sectors, and of less than one.
        session s("e:\\track03.cda", toc_of(1, {0, 400, 800}, 1500), false, 1500);
        const uint32_t sizes[] = {
            0, 1, SECTOR_BYTES - 1, SECTOR_BYTES, 3 * SECTOR_BYTES + 7, 20 * SECTOR_BYTES};
        for (uint32_t size : sizes)
            s.read(size);
        s.op(operation::duration);
        write(target, "track03_odd_sizes", s.in.data());
    }
    {
        // Seeks before the track, before sector 0 and near the end.
        session s("D:\\Track02.cda", toc_of(1, {0, 500}, 1400), false, 1400);
        // Track 2 starts at sector 500 and the disc ends at 1400, so 499 and 1400 lie just outside
        // the track. 0u - 290 wraps to 4,294,967,006, which gives 0 again once 290 is added in 32
        // bits.
        const uint32_t sectors[] = {499, 0xFFFFFFFFu, 0u - 290, 1400 - 291, 1400 - 290, 1400, 500};
        for (uint32_t sector : sectors) {
            s.seek(sector);
            s.read(4 * SECTOR_BYTES);
        }
        write(target, "track02_seeks", s.in.data());
    }
    {
        session s("D:\\Track01.cda", toc_of(1, {0}, 600), false, 600);
        // Operations are played in order, so each fault is queued ahead of the read it should
        // meet.
        s.op(operation::fail_read);
        s.read(4 * SECTOR_BYTES);
        s.read(4 * SECTOR_BYTES);
        s.short_read(100);
        s.read(4 * SECTOR_BYTES);
        s.short_read(0);
        s.read(4 * SECTOR_BYTES);
        write(target, "track01_failed_and_short_reads", s.in.data());
    }
    {
        session s("D:\\Track01.cda", toc_of(1, {0}, 600), true, 600);
        // The target sets the failure before it opens the reader, so this read and the duration
        // call run after an open that had no table to work with.
        s.read(4 * SECTOR_BYTES);
        s.op(operation::duration);
        write(target, "toc_request_fails", s.in.data());
    }
    {
        // The table is larger than the image: reads past the disc's end fail.
        session s("D:\\Track06.cda", toc_of(5, {0, 300, 900}, 1800), false, 1000);
        for (int i = 0; i < 12; ++i)
            s.read(20 * SECTOR_BYTES);
        write(target, "first_track_5_image_short", s.in.data());
    }
    {
        session s("1:\\Track01.cda", toc_of(1, {0}, 600), false, 600);
        // The target mounts its drive only when the name starts with a letter, so this read runs
        // with no drive mounted.
        s.read(4 * SECTOR_BYTES);
        write(target, "name_without_drive_letter", s.in.data());
    }
}

}  // namespace reader

// ---- fuzz_demux ----

namespace demux {

using cda_fuzz::demux_input::operation;

struct session : drive_session<operation> {
    session(const CDROM_TOC &toc, uint32_t image_sectors, int track, bool by_probe,
            const bytes &pattern = {})
    {
        // Same rule as for the track reader: the order has to match the demuxer target's decoding.
        // Without a pattern a length of 0 is written and no bytes follow it.
        in.raw(&toc, sizeof toc);
        in.number(pattern.size(), cda_fuzz::demux_input::MAX_PATTERN_BYTES);
        in.raw(pattern.data(), pattern.size());
        in.number(image_sectors, cda_fuzz::MAX_IMAGE_SECTORS);
        in.number(static_cast<uint64_t>(track), cda_fuzz::demux_input::MAX_TRACK);
        in.flag(by_probe);
    }
    void read_seek(int64_t t)
    {
        op(operation::read_seek);
        in.i64(t);
    }
    void seek_frame(int64_t t)
    {
        op(operation::seek_frame);
        in.i64(t);
    }
};

void seeds(const bytes &dts_head)
{
    const char *target = "fuzz_demux";
    {
        // A DTS-CD track: its image repeats the first bytes of a 14-bit little-endian frame.
        bytes le14 = cda_mkdisc::convert_dts(dts_head, cda_mkdisc::dts_form::le14);
        // Takes the longest pattern the target accepts, so the head file must be big enough for
        // its 14-bit form to hold MAX_PATTERN_BYTES bytes.
        bytes pattern(le14.begin(), le14.begin() + cda_fuzz::demux_input::MAX_PATTERN_BYTES);
        session s(toc_of(1, {0}, 400), 400, 1, false, pattern);
        for (int i = 0; i < 3; ++i)
            s.op(operation::read_packet);
        write(target, "dts_track01", s.in.data());
    }
    {
        session s(toc_of(1, {0}, 400), 400, 1, false);
        for (int i = 0; i < 32; ++i)
            s.op(operation::read_packet);
        write(target, "track01_read_to_end", s.in.data());
    }
    {
        session s(toc_of(1, {0, 450}, 1500), 1500, 2, true);
        // Besides ordinary times, these are a negative one and both ends of the 64-bit range.
        // INT64_MIN is also the value FFmpeg uses for "no timestamp". A packet is read after each
        // seek, so the position it left is put to use.
        const int64_t times[] = {0, 5000000, -1, INT64_MIN, INT64_MAX, 13000000, 1000000};
        for (int64_t t : times) {
            s.read_seek(t);
            s.op(operation::read_packet);
        }
        s.seek_frame(INT64_MIN);
        s.op(operation::read_packet);
        s.seek_frame(2000000);
        s.op(operation::read_packet);
        write(target, "track02_probed_seeks", s.in.data());
    }
    {
        session s(toc_of(1, {0}, 700), 700, 1, false);
        s.op(operation::read_packet);
        s.op(operation::fail_read);
        s.op(operation::read_packet);
        s.short_read(1000);
        s.op(operation::read_packet);
        s.op(operation::fail_packet);
        s.op(operation::read_packet);
        s.op(operation::eject);
        s.op(operation::read_packet);
        write(target, "track01_faults", s.in.data());
    }
    {
        session s(toc_of(1, {0, 300}, 700), 700, 3, false);
        // The table lists two tracks, and a packet is asked for from track 3 all the same.
        s.op(operation::read_packet);
        write(target, "track03_not_on_disc", s.in.data());
    }
}

}  // namespace demux

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s dts_head.be16 corpus_dir\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A file that cannot be opened yields an empty vector, so the check below catches
    // a missing file and an empty one alike.
    bytes head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (head.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    out_dir = argv[2];
    dts_seeds(head);
    probe_seeds();
    reader::seeds();
    demux::seeds(head);
    return all_written ? 0 : 1;
}
