// Nero images: the chunks at their end are checked before libcdio reads them, since it
// trusts every offset, length and count in them. Each damaged row once made libcdio read
// or write out of bounds, crash or read audio the file does not hold; each is refused with
// its reason. Sound images, cda-mkdisc's and those of the other layouts, open as before.
#include <gtest/gtest.h>

#include <array>

#include "cdda_read.h"
#include "device_layer.h"
#include "disc_files.h"
#include "disc_image.h"
#include "byte_check.h"
#include "nero_image.h"
#include "scratch_dir.h"

namespace cda_platform {
namespace {

using cda_mkdisc::put_be;
using cda_mkdisc::put_nero_chunk;
using cda_test::image_dir;

// Every image here holds 750 sectors before its chunks: the first track's 150-sector gap
// and two tracks of 300, as cda-mkdisc lays them out.
constexpr uint32_t TRACK_SECTORS = 300;
constexpr uint64_t AUDIO_BYTES = uint64_t{PREGAP_FRAMES + 2 * TRACK_SECTORS} * SECTOR_BYTES;

std::string chunk(const char *id, const std::string &body)
{
    std::string out;
    put_nero_chunk(out, id, body);
    return out;
}

std::string be(uint64_t value, int bytes)
{
    std::string out;
    put_be(out, value, bytes);
    return out;
}

// CUEX of tracks starting at `starts`, the last entry the lead-out: the lead-in, each
// track's index 0 and 1, the lead-out.
std::string cuex(const std::vector<int32_t> &starts)
{
    auto entry = [](unsigned track, unsigned index, int32_t address) {
        return std::string{'\x01', static_cast<char>(track), static_cast<char>(index), '\0'} +
               be(static_cast<uint32_t>(address), 4);
    };
    std::string body = entry(0, 0, -150);
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        body += entry(static_cast<unsigned>(i + 1), 0, i == 0 ? -150 : starts[i]);
        body += entry(static_cast<unsigned>(i + 1), 1, starts[i]);
    }
    return chunk("CUEX", body + entry(0xAA, 1, starts.back()));
}

// CUES, the older cue list, of tracks starting at `starts`, the last entry the lead-out:
// the lead-in, then each track's start and half its length, the lead-out.
std::string cues(const std::vector<int32_t> &starts)
{
    auto entry = [](unsigned track, unsigned form, int32_t value) {
        return std::string{'\x01', static_cast<char>(track), static_cast<char>(form), '\0'} +
               be(static_cast<uint32_t>(value), 4);
    };
    std::string body = entry(0, 0, 0);
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        body += entry(static_cast<unsigned>(i + 1), 0, starts[i]);
        body += entry(static_cast<unsigned>(i + 1), 0, (starts[i + 1] - starts[i]) / 2);
    }
    return chunk("CUES", body + entry(0xAA, 0, starts.back()));
}

// ETNF: a record a track (its offset and length in the file, its mode, its first sector).
std::string etnf(const std::vector<std::array<uint32_t, 4>> &tracks)
{
    std::string body;
    for (const auto &t : tracks)
        body += be(t[0], 4) + be(t[1], 4) + be(t[2], 4) + be(t[3], 4) + be(0, 4);
    return chunk("ETNF", body);
}

// ETN2: the same with 64-bit offsets and lengths.
std::string etn2(const std::vector<std::array<uint64_t, 4>> &tracks)
{
    std::string body;
    for (const auto &t : tracks)
        body += be(t[0], 8) + be(t[1], 8) + be(t[2], 4) + be(t[3], 4) + be(0, 8);
    return chunk("ETN2", body);
}

const std::string END = chunk("END!", "");

// The chunks, then the footer naming where they begin: "NER5" with 64 bits, or the older
// four bytes, "NERO" and 32 bits.
std::string tail(const std::string &chunks, uint64_t at = AUDIO_BYTES, bool old_footer = false)
{
    return chunks + (old_footer ? be(0, 4) + "NERO" + be(at, 4) : "NER5" + be(at, 8));
}

// The last bytes of cda-mkdisc's image of two 300-sector tracks.
std::string writers_tail()
{
    image_dir dir("writer");
    std::string error;
    std::vector<std::vector<uint8_t>> tracks(2, std::vector<uint8_t>(TRACK_SECTORS * SECTOR_BYTES));
    EXPECT_TRUE(cda_mkdisc::write_nrg_image(dir.path() + "/disc", tracks, &error)) << error;
    std::vector<uint8_t> rest = cda_test::read_file(dir.path() + "/disc.nrg", AUDIO_BYTES);
    return std::string(rest.begin(), rest.end());
}

std::string patched(std::string s, size_t at, const std::string &bytes)
{
    return s.replace(at, bytes.size(), bytes);
}

TEST(NeroImage, ChunksLibcdioCannotReadSafelyAreRefusedWithTheReason)
{
    const std::string track_list = cuex({0, 300, 600});
    struct tail_case {
        const char *name;
        std::string tail;
        nero_image expected;
        const char *reason;
        // Where in the file a sound image's sector 0 lies, in sectors, as libcdio reads it;
        // -1 where libcdio takes the tracks for data (a cue list without a disc-at-once
        // chunk reads as mode 2).
        int sector_0_in_file;
    };
    std::vector<int32_t> hundred;
    for (int32_t t = 0; t <= 100; t++)
        hundred.push_back(3 * t);
    // clang-format off
    const tail_case cases[] = {
        {"cda-mkdisc's image", writers_tail(), nero_image::readable, "", 150},
        {"a cue list alone", tail(track_list + END), nero_image::readable, "", -1},
        {"the older footer and a track-at-once list",
         tail(etnf({{0, 300 * SECTOR_BYTES, 7, 0}, {300 * SECTOR_BYTES, 300 * SECTOR_BYTES, 7, 300}}) + END,
              AUDIO_BYTES, true), nero_image::readable, "", 0},
        {"a 64-bit track-at-once list (ETN2)",
         tail(etn2({{0, 300 * SECTOR_BYTES, 7, 0}, {300 * SECTOR_BYTES, 300 * SECTOR_BYTES, 7, 300}}) + END),
         nero_image::readable, "", 0},
        {"a chunk no reader knows, skipped", tail(track_list + chunk("ZZZZ", "abc") + END), nero_image::readable, "",
         -1},
        {"no footer", std::string(100, 'x'), nero_image::absent, "", 0},
        {"a track list of 7 bytes", tail(chunk("ETNF", std::string(7, '\0')) + END), nero_image::damaged,
         "a track list of 7 bytes", 0},
        {"a track beyond 4 GiB", tail(etn2({{uint64_t{1} << 32, 300 * SECTOR_BYTES, 7, 0}}) + END),
         nero_image::damaged, "a track beyond 4 GiB into the file", 0},
        {"the older cue list (CUES) alone", tail(cues({0, 300, 600}) + END), nero_image::readable, "", -1},
        {"a CUES list of two entries", tail(chunk("CUES", cues({0, 300}).substr(8, 16)) + END),
         nero_image::damaged, "a cue list of 16 bytes", 0},
        {"a CUES start in another address form", tail(patched(cues({0, 300, 600}), 8 + 8 + 2, "\x10") + END),
         nero_image::damaged, "a cue entry libcdio cannot read", 0},
        {"a CUES length of another track", tail(patched(cues({0, 300, 600}), 8 + 16 + 1, "\x02") + END),
         nero_image::damaged, "a cue entry libcdio cannot read", 0},
        {"a CUES track before the disc", tail(patched(cues({0, 300, 600}), 8 + 8 + 4, be(-5, 4)) + END),
         nero_image::damaged, "a track outside the disc", 0},
        {"CUES tracks past the audio the file holds", tail(cues({0, 300, 602}) + END),
         nero_image::damaged, "its tracks end 4704 bytes past the audio the file holds", 0},
        {"a second disc-at-once chunk",
         tail(track_list + chunk("DAOX", std::string(22 + 2 * 42, '\0')) + chunk("DAOI", std::string(22 + 2 * 30, '\0')) + END),
         nero_image::damaged, "a second disc-at-once chunk (libcdio reads one session)", 0},
        {"chunks past the end of the file", tail(track_list + END, AUDIO_BYTES + 500),
         nero_image::damaged, "its chunks do not lie in the file's last 4096 bytes", 0},
        {"more than 4096 bytes of chunks", tail(track_list + END, AUDIO_BYTES - 5000),
         nero_image::damaged, "its chunks do not lie in the file's last 4096 bytes", 0},
        {"a chunk longer than the chunks", tail(patched(track_list, 4, be(0x7fffffff, 4)) + END),
         nero_image::damaged, "a chunk longer than the chunks", 0},
        {"no END! chunk", tail(track_list), nero_image::damaged, "no END! chunk", 0},
        {"100 tracks", tail(cuex(hundred) + END), nero_image::damaged, "more than 99 tracks", 0},
        {"a cue list of an odd number of entries",
         tail(chunk("CUEX", track_list.substr(8) + track_list.substr(8 + 40, 8)) + END),
         nero_image::damaged, "a cue list of 56 bytes", 0},
        {"a cue list not from 00:00:00", tail(patched(track_list, 8 + 4, be(0, 4)) + END),
         nero_image::damaged, "a cue list that does not begin at 00:00:00", 0},
        {"a track that ends before it starts", tail(cuex({0, 300, 200}) + END),
         nero_image::damaged, "a track outside the disc", 0},
        {"two track lists", tail(track_list + track_list + END),
         nero_image::damaged, "a second track list (libcdio reads one session)", 0},
        {"a disc-at-once chunk shorter than its tracks",
         tail(track_list + chunk("DAOX", std::string(22 + 42, '\0')) + END),
         nero_image::damaged, "a disc-at-once chunk too short for its tracks", 0},
        {"tracks past the audio the file holds", tail(cuex({0, 300, 601}) + END),
         nero_image::damaged, "its tracks end 2352 bytes past the audio the file holds", 0},
        {"no tracks", tail(chunk("SINF", be(1, 4)) + END), nero_image::damaged, "no tracks", 0},
        {"a session chunk of 3 bytes", tail(track_list + chunk("SINF", be(1, 3)) + END),
         nero_image::damaged, "a chunk of 3 bytes where 4 belong", 0},
        {"CD-TEXT of no packs", tail(track_list + chunk("CDTX", "") + END),
         nero_image::damaged, "CD-TEXT that libcdio cannot read", 0},
        {"CD-TEXT of part packs", tail(track_list + chunk("CDTX", std::string(19, '\0')) + END),
         nero_image::damaged, "CD-TEXT of 19 bytes, not whole packs of 18", 0},
        {"a track-at-once length in part sectors", tail(etnf({{0, 300 * SECTOR_BYTES + 1, 7, 0}}) + END),
         nero_image::damaged, "a track whose offset or length is not in whole sectors", 0},
        {"a track-at-once track of an unknown mode", tail(etnf({{0, 300 * SECTOR_BYTES, 9, 0}}) + END),
         nero_image::damaged, "a track of mode 9", 0},
    };
    // clang-format on
    image_dir dir;
    const std::vector<uint8_t> audio = cda_mkdisc::pattern_sectors(0, AUDIO_BYTES / SECTOR_BYTES);
    for (const tail_case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.tail.empty());
        const auto *bytes = reinterpret_cast<const uint8_t *>(c.tail.data());
        std::string reason;
        EXPECT_EQ(check_nero_tail(bytes, c.tail.size(), AUDIO_BYTES + c.tail.size(), &reason),
                  c.expected);
        EXPECT_EQ(reason, c.expected == nero_image::damaged
                              ? std::string("damaged Nero image: ") + c.reason
                              : "");

        // The same through the device layer, which libcdio now sees only when it is sound.
        std::vector<uint8_t> file = audio;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        std::string path = dir.write("disc.nrg", file), error;
        std::shared_ptr<cd_drive> drive = open_drive(path, &error);
        if (c.expected == nero_image::damaged) {
            EXPECT_FALSE(drive);
            EXPECT_NE(error.find(reason), std::string::npos) << error;
        } else if (c.expected == nero_image::readable) {
            ASSERT_TRUE(drive) << error;
            CDROM_TOC toc;
            ASSERT_TRUE(drive->read_toc(&toc));
            EXPECT_EQ(toc.LastTrack - toc.FirstTrack + 1, 2);
            EXPECT_EQ(toc.TrackData[0].Control & 0x4, c.sector_0_in_file < 0 ? 0x4 : 0);
            if (c.sector_0_in_file < 0)
                continue;
            std::vector<uint8_t> sector(SECTOR_BYTES);
            ASSERT_EQ(drive->read_raw(cda_test::cdda_read(0, 1), sector.data()),
                      int64_t{SECTOR_BYTES});
            EXPECT_TRUE(cda_test::same_bytes(
                cda_mkdisc::pattern_sectors(static_cast<uint32_t>(c.sector_0_in_file), 1), sector));
        }
    }
}

TEST(NeroImage, FilesTooShortForAFooterAreNoNeroImages)
{
    image_dir dir;
    std::string reason;
    for (const std::string &content :
         {std::string(), std::string("x"), std::string("NER5\0\0\0\0\0\0\0", 11)}) {
        SCOPED_TRACE(content.size());
        EXPECT_EQ(check_nero_file(dir.write("short.nrg", content), &reason), nero_image::absent);
    }
    EXPECT_EQ(check_nero_file(dir.path() + "/missing.nrg", &reason), nero_image::absent);
}

}  // namespace
}  // namespace cda_platform
