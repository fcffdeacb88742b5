// A disc's CD-Text from its packs, as Nero images and CD devices give it: the packs
// cda-mkdisc writes read back as the values given, tracks without a field among them (which
// libcdio's reader alone gives to the track before); damaged packs give no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cd_text.h"
#include "cd_text_packs.h"

namespace cda_platform {
namespace {

std::string packs_of(unsigned tracks, const std::vector<std::string> &args)
{
    cda_mkdisc::cd_text text(tracks);
    std::string packs, error;
    for (const std::string &arg : args)
        EXPECT_TRUE(cda_mkdisc::add_text_value(arg, text, &error)) << arg << ": " << error;
    EXPECT_TRUE(cda_mkdisc::cd_text_packs(text, &packs, &error)) << error;
    return packs;
}

disc_text read(const std::string &packs, int last)
{
    return read_cd_text_packs(reinterpret_cast<const uint8_t *>(packs.data()), packs.size(), 1,
                              last);
}

// "title/performer/songwriter/composer/arranger/message/isrc" of a track, or of the disc
// with "catalog/genre" in place of the ISRC.
std::string fields_of(const text_fields &f, const std::string &codes)
{
    return f.title + "/" + f.performer + "/" + f.songwriter + "/" + f.composer + "/" + f.arranger +
           "/" + f.message + "/" + codes;
}

std::vector<std::string> shown(const disc_text &text, int last)
{
    std::vector<std::string> out = {fields_of(text.disc, text.catalog + "/" + text.genre)};
    for (int t = 1; t <= last; ++t) {
        const track_text *track = text.track(t);
        out.push_back(track ? fields_of(*track, track->isrc) : "");
    }
    return out;
}

TEST(CdTextFromPacks, GiveEveryTrackItsOwnText)
{
    const std::string long_name(200, 'n');
    struct text_case {
        const char *name;
        int tracks;
        std::vector<std::string> args;
        std::vector<std::string> expected;  // the disc, then each track
    };
    // clang-format off
    const text_case cases[] = {
        {"a title for the tracks only", 3, {"1:title=One", "2:title=Two", "3:title=Three"},
         {"///////", "One//////", "Two//////", "Three//////"}},
        {"a field on tracks 1 and 3", 4, {"0:title=Disc", "1:performer=A", "3:performer=C", "4:title=Four"},
         {"Disc///////", "/A/////", "", "/C/////", "Four//////"}},
        {"short strings after empty ones in one pack", 5, {"2:composer=b", "4:composer=d", "5:composer=e"},
         {"///////", "", "///b///", "", "///d///", "///e///"}},
        {"codes without a catalog, one track without its ISRC", 3,
         {"1:isrc=USABC1234567", "3:isrc=GBXYZ7654321", "0:genre=Jazz"},
         {"///////Jazz", "//////USABC1234567", "", "//////GBXYZ7654321"}},
        {"Latin-1 and a long name after an empty one", 2, {"0:message=Ça", "2:message=" + long_name},
         {"/////Ça//", "", "/////" + long_name + "/"}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(read(packs_of(c.tracks, c.args), c.tracks), c.tracks), c.expected);
    }
}

TEST(CdTextFromPacks, DamagedPacksGiveNoText)
{
    std::string packs = packs_of(2, {"0:title=Disc", "1:title=One"});
    ASSERT_FALSE(read(packs, 2).empty());
    std::string no_size_packs = packs.substr(0, packs.size() - 3 * CD_TEXT_PACK_BYTES);
    std::string block_9 = packs;
    block_9[3] = static_cast<char>(0x70);  // a block number libcdio has no room for
    for (const std::string &bad : {std::string(), packs.substr(1), no_size_packs, block_9})
        EXPECT_TRUE(read(bad, 2).empty()) << bad.size() << " bytes";
}

}  // namespace
}  // namespace cda_platform
