// A disc's CD-Text from its packs, as Nero images and CD devices give it: the packs
// cda-mkdisc writes read back as the values given, tracks without a field among them (which
// libcdio's reader alone gives to the track before); damaged packs give no text. A cue
// sheet's CDTEXTFILE gives what the sheet's own lines do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cd_text.h"
#include "cd_text_packs.h"
#include "disc_files.h"
#include "disc_image.h"
#include "open_drive.h"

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
    // Size information that does not count its own three packs, as libcdio checks.
    std::string miscounted = packs;
    miscounted[packs.size() - 2 * CD_TEXT_PACK_BYTES + 4 + 7] = 2;
    for (const std::string &bad : {std::string(), packs.substr(1), no_size_packs, miscounted})
        EXPECT_TRUE(read(bad, 2).empty()) << bad.size() << " bytes";
}

// A sheet of two tracks whose CDTEXTFILE names `cdt`, with the lines `lines` before FILE.
std::string sheet_naming(const cda_test::image_dir &dir, const std::string &cdt,
                         const std::string &lines)
{
    dir.write("disc.bin", std::vector<uint8_t>(600 * SECTOR_BYTES));
    return dir.write("disc.cue", lines + "CDTEXTFILE \"" + cdt + "\"\n" +
                                     cda_mkdisc::cue_sheet("disc.bin", 1, {{0}, {300}}));
}

TEST(CdTextFile, GivesWhatTheSheetsOwnLinesDoNot)
{
    cda_test::image_dir dir;
    std::string packs =
        packs_of(2, {"0:title=Packs title", "0:performer=Packs band", "0:catalog=1234567890123",
                     "1:title=Uno", "2:title=Dos", "2:isrc=ESABC2500002"});
    struct file_case {
        const char *name;
        std::string bytes;
    };
    const file_case forms[] = {
        {"as READ TOC format 5 returns it", cda_mkdisc::cd_text_response(packs)},
        {"the packs alone", packs},
        {"the packs and a NUL byte", packs + std::string(1, '\0')},
        {"the answer and a NUL byte", cda_mkdisc::cd_text_response(packs) + std::string(1, '\0')},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        std::string cdt = dir.write("disc.cdt", form.bytes);
        std::string error;
        std::vector<std::string> notes;
        auto drive =
            open_drive(sheet_naming(dir, "disc.cdt", "TITLE \"Sheet title\"\n"), &error, &notes);
        ASSERT_TRUE(drive) << error;
        EXPECT_TRUE(notes.empty()) << notes[0];
        disc_text text = drive->text();
        EXPECT_EQ(text.disc.title, "Sheet title");  // the sheet's own line wins
        EXPECT_EQ(text.disc.performer, "Packs band");
        EXPECT_EQ(text.catalog, "1234567890123");
        EXPECT_EQ(shown(text, 2)[1], "Uno//////");
        EXPECT_EQ(shown(text, 2)[2], "Dos//////ESABC2500002");
        auto files = drive->files();
        EXPECT_NE(std::find(files.begin(), files.end(), cdt), files.end());
    }
}

// A CDTEXTFILE that cannot be read leaves the disc as its sheet gives it, with a note.
TEST(CdTextFile, OneThatCannotBeReadIsNoted)
{
    cda_test::image_dir dir;
    std::string packs = packs_of(2, {"0:title=Packs"});
    std::string fifo = dir.path() + "/fifo.cdt";
    cda_test::fifo_release fifos({fifo});
    dir.write("big.cdt", std::string(CD_TEXT_FILE_BYTES + 1, '\0'));
    dir.write("cut.cdt", packs.substr(0, packs.size() - 5));
    dir.write("zeros.cdt", std::string(packs.size(), '\0'));
    struct bad_case {
        const char *name;
        std::string file;
        std::string note;
    };
    // clang-format off
    const bad_case cases[] = {
        {"missing", "none.cdt", "CDTEXTFILE 'none.cdt' left out: no such file"},
        {"a FIFO, never opened", "fifo.cdt", "CDTEXTFILE 'fifo.cdt' left out: '" + fifo + "' is a FIFO"},
        {"larger than CD-Text can be", "big.cdt", "is larger than CD-Text can be"},
        {"cut inside a pack", "cut.cdt", "holds no CD-Text that libcdio's reader takes"},
        {"no packs", "zeros.cdt", "holds no CD-Text that libcdio's reader takes"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<std::string> notes;
        auto drive = open_drive(sheet_naming(dir, c.file, "PERFORMER \"Band\"\n"), &error, &notes);
        ASSERT_TRUE(drive) << error;
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(" line 2: CDTEXTFILE "), std::string::npos) << notes[0];
        disc_text text = drive->text();
        EXPECT_EQ(text.disc.performer, "Band");
        EXPECT_TRUE(text.disc.title.empty());
    }
    EXPECT_FALSE(fifos.released()) << "a FIFO was opened and waited on";
}

}  // namespace
}  // namespace cda_platform
