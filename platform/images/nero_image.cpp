#include "nero_image.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cd_da.h"
#include "cdio_library.h"
#include "failure.h"
#include "image_file.h"

namespace cda_platform {

namespace {

uint32_t be32(const uint8_t *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint64_t be64(const uint8_t *p)
{
    return uint64_t{be32(p)} << 32 | be32(p + 4);
}

bool is_id(const uint8_t *p, const char *id)
{
    return std::memcmp(p, id, 4) == 0;
}

// The records as libcdio 2.1.0 reads them, in bytes.
constexpr uint64_t FOOTER = 12;  // "NER5" and a 64-bit offset, or 4 bytes, "NERO", 32 bits
constexpr uint64_t CHUNK_HEADER = 8;  // the name and the length of the body
constexpr uint64_t CUE_ENTRY = 8;  // type, track, address form, 0, address
constexpr uint64_t ETNF_ENTRY = 20;  // offset, length, mode, first sector, 0 (32-bit)
constexpr uint64_t ETN2_ENTRY = 32;  // the same with 64-bit offset, length and last
constexpr uint64_t DAO_HEADER = 22;  // size, catalogue number, disc type, first, last
constexpr uint64_t DAOX_ENTRY = 42;  // ISRC, sector size, mode, three 64-bit offsets
constexpr uint64_t DAOI_ENTRY = 30;  // the same with 32-bit offsets
// libcdio keeps a table of 100 entries: the tracks and one for the lead-out.
constexpr uint64_t MAX_TRACKS = 99;
// The last sector a disc can address, at 99:59:74.
constexpr int64_t DISC_END = frames_of_msf(99, 59, 74) - PREGAP_FRAMES;

// What the chunks say of the disc, as far as the checks need it.
struct nero_disc {
    uint64_t tracks = 0;
    int64_t sectors = 0;  // where the last track ends: libcdio's lead-out
    uint64_t file_end = 0;  // the end of the furthest track in the file, by its own offset
    bool track_list = false;
    bool cue_list = false;  // tracks read from the file's sector (sector + 150)
    bool dao = false;  // so are they in a disc-at-once image
    bool end = false;  // END! read: the last chunk
    std::vector<uint8_t> cd_text;  // the CDTX chunk's packs
};

class chunk_check {
public:
    explicit chunk_check(std::string *error) : error_(error) {}

    bool fail(const std::string &why)
    {
        return cda_platform::fail(error_, "damaged Nero image: " + why);
    }

    // Each takes the chunk's body, `len` bytes at `p`.
    bool cuex(const uint8_t *p, uint64_t len, nero_disc &disc);
    bool cues(const uint8_t *p, uint64_t len, nero_disc &disc);
    bool etnf(const uint8_t *p, uint64_t len, nero_disc &disc) { return etn(p, len, false, disc); }
    bool etn2(const uint8_t *p, uint64_t len, nero_disc &disc) { return etn(p, len, true, disc); }
    bool daox(const uint8_t *, uint64_t len, nero_disc &disc) { return dao(len, true, disc); }
    bool daoi(const uint8_t *, uint64_t len, nero_disc &disc) { return dao(len, false, disc); }
    bool four_bytes(const uint8_t *, uint64_t len, nero_disc &)
    {
        return len == 4 || fail("a chunk of " + std::to_string(len) + " bytes where 4 belong");
    }
    bool cd_text(const uint8_t *p, uint64_t len, nero_disc &);
    // A footer among the chunks: they ended without END!.
    bool footer(const uint8_t *, uint64_t, nero_disc &) { return fail("no END! chunk"); }
    bool end(const uint8_t *, uint64_t, nero_disc &disc)
    {
        disc.end = true;
        return true;
    }

private:
    bool etn(const uint8_t *p, uint64_t len, bool wide, nero_disc &disc);
    bool dao(uint64_t len, bool wide, nero_disc &disc);

    // A track from sector `first` up to `end`.
    bool track(int64_t first, int64_t end, nero_disc &disc)
    {
        if (first < 0 || first > end || end > DISC_END)
            return fail("a track outside the disc");
        if (++disc.tracks > MAX_TRACKS)
            return fail("more than 99 tracks");
        disc.sectors = std::max(disc.sectors, end);
        return true;
    }

    static int64_t address(const uint8_t *entry) { return static_cast<int32_t>(be32(entry + 4)); }

    std::string *error_;
};

// CUEX: the lead-in, then a pair of entries a track, its start and the start of what
// follows it; libcdio reads each address as a sector, whatever its form.
bool chunk_check::cuex(const uint8_t *p, uint64_t len, nero_disc &disc)
{
    uint64_t entries = len / CUE_ENTRY;
    if (len % CUE_ENTRY || entries < 4 || entries % 2)
        return fail("a cue list of " + std::to_string(len) + " bytes");
    if (address(p) != -int64_t{PREGAP_FRAMES})
        return fail("a cue list that does not begin at 00:00:00");
    for (uint64_t i = 2; i < entries; i += 2) {
        const uint8_t *start = p + i * CUE_ENTRY, *next = start + CUE_ENTRY;
        if (start[2] >> 4 > 1 || start[1] == next[1])
            return fail("a cue entry libcdio cannot read");
        if (!track(address(start), address(next), disc))
            return false;
    }
    disc.cue_list = true;
    return true;
}

// CUES, the older form: one entry, then pairs up to the last but one, a track's start and
// its length, which libcdio doubles.
bool chunk_check::cues(const uint8_t *p, uint64_t len, nero_disc &disc)
{
    uint64_t entries = len / CUE_ENTRY;
    if (len % CUE_ENTRY || entries < 3)
        return fail("a cue list of " + std::to_string(len) + " bytes");
    for (uint64_t i = 1; i < entries - 1; i += 2) {
        const uint8_t *start = p + i * CUE_ENTRY, *next = start + CUE_ENTRY;
        if (start[2] >> 4 != 0 || start[1] != next[1])
            return fail("a cue entry libcdio cannot read");
        if (!track(address(start), address(start) + 2 * int64_t{be32(next + 4)}, disc))
            return false;
    }
    disc.cue_list = true;
    return true;
}

// ETNF (ETN2 with 64-bit fields): a record a track, its offset and length in the file, its
// mode and its first sector without the gaps, which libcdio adds (150 sectors a track).
bool chunk_check::etn(const uint8_t *p, uint64_t len, bool wide, nero_disc &disc)
{
    const uint64_t size = wide ? ETN2_ENTRY : ETNF_ENTRY;
    if (len % size || len == 0)
        return fail("a track list of " + std::to_string(len) + " bytes");
    for (uint64_t i = 0; i < len / size; ++i) {
        const uint8_t *e = p + i * size;
        uint64_t offset = wide ? be64(e) : be32(e);
        uint64_t length = wide ? be64(e + 8) : be32(e + 4);
        uint32_t mode = be32(e + (wide ? 16 : 8));
        uint64_t sector = be32(e + (wide ? 20 : 12));
        uint64_t block = 0;
        if (mode == 0 || mode == 2)
            block = DATA_SECTOR_BYTES;
        else if (mode == 3 || (!wide && (mode == 6 || mode == 0x20)))
            block = 2336;
        else if (mode == 7)
            block = SECTOR_BYTES;
        if (!block)
            return fail("a track of mode " + std::to_string(mode));
        if (offset > UINT32_MAX || length > UINT32_MAX)
            return fail("a track beyond 4 GiB into the file");  // held in 32 bits
        if (!wide && (length % block || sector * block != offset))
            return fail("a track whose offset or length is not in whole sectors");
        // For ETN2, libcdio counts the sectors in the first size that divides the length.
        if (length % block) {
            for (uint64_t other :
                 {uint64_t{DATA_SECTOR_BYTES}, uint64_t{2336}, uint64_t{SECTOR_BYTES}}) {
                if (length % other == 0) {
                    block = other;
                    break;
                }
            }
        }
        int64_t first = static_cast<int64_t>(sector + i * PREGAP_FRAMES);
        if (!track(first, first + static_cast<int64_t>(length / block), disc))
            return false;
        disc.file_end = std::max(disc.file_end, offset + length);
    }
    return true;
}

// CDTX: CD-TEXT as a drive reports it, 18-byte packs: libcdio's reader asserts (aborts)
// on a chunk of part packs, and frees its CD-TEXT twice when its parser turns the chunk
// down, so the same parser tries it on a copy first.
bool chunk_check::cd_text(const uint8_t *p, uint64_t len, nero_disc &disc)
{
    if (len % CD_TEXT_PACK_BYTES)
        return fail("CD-TEXT of " + std::to_string(len) + " bytes, not whole packs of 18");
    std::string why;
    if (!load_cdio(&why))
        return cda_platform::fail(error_, "Nero images are read through libcdio: " + why);
    std::vector<uint8_t> copy(p, p + len);
    cdtext_t *text = cdtext_init();
    bool ok = text && cdtext_data_init(text, copy.data(), copy.size()) == 0;
    cdtext_destroy(text);
    disc.cd_text.assign(p, p + len);
    return ok || fail("CD-TEXT that libcdio cannot read");
}

// DAOX (DAOI with 32-bit offsets): the disc's type and a record a track; libcdio reads the
// type from the first record, and a record for every track listed before this chunk.
bool chunk_check::dao(uint64_t len, bool wide, nero_disc &disc)
{
    if (disc.dao)
        return fail("a second disc-at-once chunk (libcdio reads one session)");
    uint64_t records = std::max<uint64_t>(disc.tracks, 1);
    if (len < DAO_HEADER + records * (wide ? DAOX_ENTRY : DAOI_ENTRY))
        return fail("a disc-at-once chunk too short for its tracks");
    disc.dao = true;
    return true;
}

// What each chunk a reader knows is checked for; libcdio skips the others. Each takes the
// chunk's body, `len` bytes at `p`.
struct nero_chunk {
    const char *id;
    bool track_list;  // a session's tracks: libcdio reads one such chunk
    bool (chunk_check::*check)(const uint8_t *p, uint64_t len, nero_disc &disc);
};
constexpr nero_chunk NERO_CHUNKS[] = {
    {"CUEX", true, &chunk_check::cuex},        {"CUES", true, &chunk_check::cues},
    {"ETNF", true, &chunk_check::etnf},        {"ETN2", true, &chunk_check::etn2},
    {"DAOX", false, &chunk_check::daox},       {"DAOI", false, &chunk_check::daoi},
    {"SINF", false, &chunk_check::four_bytes}, {"MTYP", false, &chunk_check::four_bytes},
    {"CDTX", false, &chunk_check::cd_text},    {"NERO", false, &chunk_check::footer},
    {"NER5", false, &chunk_check::footer},     {"END!", false, &chunk_check::end},
};

const nero_chunk *known_chunk(const uint8_t *id)
{
    for (const nero_chunk &chunk : NERO_CHUNKS)
        if (is_id(id, chunk.id))
            return &chunk;
    return nullptr;
}

}  // namespace

nero_image check_nero_tail(const uint8_t *tail, size_t tail_size, uint64_t file_size,
                           std::string *error, std::vector<uint8_t> *cd_text)
{
    if (tail_size < FOOTER || file_size < tail_size)
        return nero_image::absent;
    const uint8_t *footer = tail + tail_size - FOOTER;
    uint64_t chunks;
    if (is_id(footer + 4, "NERO"))
        chunks = be32(footer + 8);
    else if (is_id(footer, "NER5"))
        chunks = be64(footer + 4);
    else
        return nero_image::absent;

    chunk_check check(error);
    // libcdio reads at most 4,096 bytes of chunks and footer.
    if (chunks >= file_size ||
        file_size - chunks > std::min<uint64_t>(tail_size, NERO_TAIL_BYTES)) {
        check.fail("its chunks do not lie in the file's last 4096 bytes");
        return nero_image::damaged;
    }
    const uint64_t size = file_size - chunks;
    const uint8_t *p = tail + (tail_size - size);
    nero_disc disc;
    bool ok = true;
    for (uint64_t pos = 0; ok && !disc.end; pos += CHUNK_HEADER + be32(p + pos + 4)) {
        if (pos >= size || size - pos < CHUNK_HEADER) {
            ok = check.fail("no END! chunk");
            break;
        }
        const uint8_t *chunk = p + pos;
        uint64_t len = be32(chunk + 4);
        const nero_chunk *known = known_chunk(chunk);
        if (len > size - pos - CHUNK_HEADER)
            ok = check.fail("a chunk longer than the chunks");
        else if (!known)
            continue;
        else if (known->track_list && disc.track_list)
            ok = check.fail("a second track list (libcdio reads one session)");
        else
            ok = (check.*known->check)(chunk + CHUNK_HEADER, len, disc);
        disc.track_list = disc.track_list || (known && known->track_list);
    }
    if (ok && !disc.tracks)
        ok = check.fail("no tracks");
    // The audio libcdio will read: from a track's own offset, or at (sector + 150) × 2352.
    uint64_t need = disc.file_end;
    if (disc.cue_list || disc.dao)
        need = std::max(need, (static_cast<uint64_t>(disc.sectors) + PREGAP_FRAMES) * SECTOR_BYTES);
    if (ok && need > chunks) {
        ok = check.fail("its tracks end " + std::to_string(need - chunks) +
                        " bytes past the audio the file holds");
    }
    if (ok && cd_text)
        *cd_text = std::move(disc.cd_text);
    return ok ? nero_image::readable : nero_image::damaged;
}

nero_image check_nero_file(const std::string &path, std::string *error,
                           std::vector<uint8_t> *cd_text)
{
    // Only a regular file: a FIFO would block the open.
    image_file file;
    if (!open_image_file(path, &file, nullptr))
        return nero_image::absent;
    uint64_t size = file.size;
    size_t tail = static_cast<size_t>(std::min<uint64_t>(size, NERO_TAIL_BYTES));
    std::vector<uint8_t> bytes(tail);
    if (!seek_file(file.stream.get(), size - tail) ||
        std::fread(bytes.data(), 1, tail, file.stream.get()) != tail)
        return nero_image::absent;
    return check_nero_tail(bytes.data(), tail, size, error, cd_text);
}

}  // namespace cda_platform
