// The disc IDs against the two published algorithms, computed here from the table of
// contents: the MusicBrainz ID (SHA-1 of the offsets as hex, base64 with ._- for +/=) and
// the freedb ID (digit sums of the tracks' seconds, the disc's seconds, the track count).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "disc_id.h"
#include "e2e_support.h"

namespace {

using cda_play::disc_contents;
using cda_play::disc_track;

// A disc of tracks from `first`, starting at `starts` (sector addresses), the last
// `data_last` of them data.
disc_contents make_disc(int first, const std::vector<uint32_t> &starts, uint32_t leadout,
                        size_t data_last = 0)
{
    disc_contents disc;
    for (size_t i = 0; i < starts.size(); i++) {
        disc_track t;
        t.number = first + static_cast<int>(i);
        t.start = starts[i];
        t.sectors = (i + 1 < starts.size() ? starts[i + 1] : leadout) - starts[i];
        t.data = i + data_last >= starts.size();
        disc.tracks.push_back(t);
    }
    disc.leadout = leadout;
    return disc;
}

std::string sha1_hex(const std::string &text)
{
    return e2e::command_output("printf %s '" + text + "' | sha1sum").substr(0, 40);
}

// Offsets from the start of the lead-in (150 sectors before sector 0).
std::string musicbrainz_id(int first, int last, uint32_t leadout,
                           const std::vector<uint32_t> &starts)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%08X", first, last, leadout + 150);
    std::string text = hex;
    for (int n = 1; n <= 99; n++) {
        uint32_t offset = n >= first && n <= last ? starts[n - first] + 150 : 0;
        std::snprintf(hex, sizeof hex, "%08X", offset);
        text += hex;
    }
    std::string digest_hex = sha1_hex(text), digest;
    for (size_t i = 0; i + 1 < digest_hex.size(); i += 2)
        digest += static_cast<char>(std::stoi(digest_hex.substr(i, 2), nullptr, 16));
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    std::string id;
    for (size_t i = 0; i < digest.size(); i += 3) {
        uint32_t bits = static_cast<uint8_t>(digest[i]) << 16;
        size_t left = digest.size() - i;
        if (left > 1)
            bits |= static_cast<uint8_t>(digest[i + 1]) << 8;
        if (left > 2)
            bits |= static_cast<uint8_t>(digest[i + 2]);
        for (size_t k = 0; k < 4; k++)
            id += k <= left ? alphabet[bits >> (18 - 6 * k) & 63] : '-';
    }
    return id;
}

std::string freedb_id(const std::vector<uint32_t> &starts, uint32_t leadout)
{
    uint32_t sum = 0;
    for (uint32_t start : starts)
        for (uint32_t seconds = (start + 150) / 75; seconds; seconds /= 10)
            sum += seconds % 10;
    uint32_t length = (leadout + 150) / 75 - (starts[0] + 150) / 75;
    char id[16];
    std::snprintf(id, sizeof id, "%08x",
                  (sum % 255) << 24 | length << 8 | static_cast<uint32_t>(starts.size()));
    return id;
}

TEST(DiscId, FollowsThePublishedAlgorithms)
{
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 99; i++)
        many.push_back(i * 3000 + (i * i) % 70);
    struct id_case {
        const char *name;
        int first;
        std::vector<uint32_t> starts;
        uint32_t leadout;
        size_t data_last;
    };
    const id_case cases[] = {
        {"an album", 1, {0, 15213, 32164, 51020, 70110}, 91234, 0},
        {"the first track is 3", 3, {32, 20000, 41000}, 60000, 0},
        {"99 tracks", 1, many, 99 * 3000 + 100, 0},
        {"a data track last", 1, {0, 20000, 40000, 71400}, 90000, 1},
    };
    for (const id_case &c : cases) {
        SCOPED_TRACE(c.name);
        cda_play::disc_ids ids;
        ASSERT_TRUE(
            cda_play::disc_ids_of(make_disc(c.first, c.starts, c.leadout, c.data_last), &ids));
        // MusicBrainz leaves the data track out, its lead-out where the audio's session
        // ended: 11,400 sectors before the data track.
        std::vector<uint32_t> audio(c.starts.begin(), c.starts.end() - c.data_last);
        uint32_t audio_end = c.data_last ? c.starts[audio.size()] - 11400 : c.leadout;
        int last = c.first + static_cast<int>(audio.size()) - 1;
        EXPECT_EQ(ids.musicbrainz, musicbrainz_id(c.first, last, audio_end, audio));
        EXPECT_EQ(ids.freedb, freedb_id(c.starts, c.leadout));
        EXPECT_EQ(ids.lookup.find("musicbrainz.org/cdtoc/attach?id=" + ids.musicbrainz), 7u)
            << ids.lookup;
    }
    // A disc of data alone has no MusicBrainz ID.
    cda_play::disc_ids ids;
    EXPECT_FALSE(cda_play::disc_ids_of(make_disc(1, {0}, 1000, 1), &ids));
}

}  // namespace
