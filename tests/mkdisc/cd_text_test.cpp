// cda-mkdisc's CD-Text: the packs as libcdio's reader takes them back, their CRCs against
// known values, the files and sheet lines cda-mkdisc writes with them, and its refusals.
#include <cdio/cdtext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cd_text.h"
#include "open_drive.h"
#include "run_mkdisc.h"
#include "scratch_dir.h"
#include "shell_quote.h"

namespace {

using cda_test::mkdisc;
using cda_test::quote;
using cda_test::work_path;

using cda_mkdisc::cd_text;

constexpr size_t PACK = 18;

std::string file_text(const std::string &path)
{
    auto bytes = cda_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// TRACK:FIELD=VALUE as cda-mkdisc takes them, for a disc of `tracks` tracks.
cd_text text_of(unsigned tracks, const std::vector<std::string> &args)
{
    cd_text text(tracks);
    for (const std::string &arg : args) {
        std::string error;
        EXPECT_TRUE(cda_mkdisc::add_text_value(arg, text, &error)) << arg << ": " << error;
    }
    return text;
}

std::string packs_of(const cd_text &text)
{
    std::string packs, error;
    EXPECT_TRUE(cda_mkdisc::cd_text_packs(text, &packs, &error)) << error;
    return packs;
}

// The field of libcdio's reader that each of ours is read into.
cdtext_field_t libcdio_field(const std::string &name)
{
    static const std::map<std::string, cdtext_field_t> fields = {
        {"title", CDTEXT_FIELD_TITLE},
        {"performer", CDTEXT_FIELD_PERFORMER},
        {"songwriter", CDTEXT_FIELD_SONGWRITER},
        {"composer", CDTEXT_FIELD_COMPOSER},
        {"arranger", CDTEXT_FIELD_ARRANGER},
        {"message", CDTEXT_FIELD_MESSAGE},
        {"genre", CDTEXT_FIELD_GENRE},
        {"catalog", CDTEXT_FIELD_UPC_EAN},
        {"isrc", CDTEXT_FIELD_ISRC},
    };
    return fields.at(name);
}

// Every value libcdio's reader gives for the packs is the one given, and none where none was.
void expect_libcdio_reads(const std::string &packs, const cd_text &text)
{
    std::vector<uint8_t> copy(packs.begin(), packs.end());
    cdtext_t *read = cdtext_init();
    ASSERT_EQ(cdtext_data_init(read, copy.data(), copy.size()), 0);
    EXPECT_EQ(cdtext_get_language(read), CDTEXT_LANGUAGE_ENGLISH);
    EXPECT_EQ(cdtext_get_first_track(read), 1);
    EXPECT_EQ(cdtext_get_last_track(read), text.last_track());
    for (unsigned track = 0; track <= text.last_track(); ++track) {
        for (size_t f = 0; f < cda_mkdisc::TEXT_FIELD_COUNT; ++f) {
            const auto &kind = cda_mkdisc::TEXT_FIELDS[f];
            bool here = kind.scope == cda_mkdisc::text_scope::any ||
                        (kind.scope == cda_mkdisc::text_scope::disc) == (track == 0);
            if (!here)
                continue;
            const char *got =
                cdtext_get_const(read, libcdio_field(kind.name), static_cast<track_t>(track));
            EXPECT_EQ(got ? got : "", text.values[track][f]) << kind.name << " of track " << track;
        }
    }
    cdtext_destroy(read);
}

uint16_t stored_crc(const std::string &packs, size_t pack)
{
    const auto *p = reinterpret_cast<const uint8_t *>(packs.data()) + pack * PACK;
    return static_cast<uint16_t>(p[16] << 8 | p[17]);
}

TEST(CdTextCrc, MatchesKnownValues)
{
    // CRC-16/CCITT with initial 0 of "123456789" is 0x31C3; a pack stores it inverted.
    const char check[] = "123456789";
    EXPECT_EQ(cda_mkdisc::cd_text_crc(reinterpret_cast<const uint8_t *>(check), 9), 0xCE3C);
    // The first pack of libcdio's own test data (test/data/cdtext.cdt), CRC F0 F7.
    const uint8_t pack[PACK] = {0x80, 0x00, 0x00, 0x00, 'J', 'o', 'y', 'f',  'u',
                                'l',  ' ',  'N',  'i',  'g', 'h', 't', 0xF0, 0xF7};
    EXPECT_EQ(cda_mkdisc::cd_text_crc(pack, 16), 0xF0F7);
    // A pack whose CRC was written wrong by hand does not pass.
    uint8_t damaged[PACK];
    std::copy(pack, pack + PACK, damaged);
    damaged[17] ^= 0x01;
    EXPECT_NE(cda_mkdisc::cd_text_crc(damaged, 16), uint16_t(damaged[16] << 8 | damaged[17]));
}

TEST(CdTextPacks, ReadBackThroughLibcdio)
{
    const std::string long_title(200, 'L');  // more than 160 characters: 17 packs
    std::vector<std::string> ninety_nine = {"0:title=Ninety-nine", "0:catalog=0123456789012",
                                            "0:genre=Spoken word at length"};
    for (unsigned t = 1; t <= 99; ++t) {
        std::string n = (t < 10 ? "0" : "") + std::to_string(t);
        ninety_nine.push_back(std::to_string(t) + ":title=Track " + n);
        ninety_nine.push_back(std::to_string(t) + ":isrc=DEA1B00000" + n);
    }
    struct disc_case {
        const char *name;
        unsigned tracks;
        std::vector<std::string> args;
    };
    // clang-format off
    const disc_case cases[] = {
        {"Latin-1 letters", 2, {"0:title=Café Ünter Straße", "0:performer=Ça ß", "1:title=é", "2:title=üß",
                                "1:performer=Ø", "2:performer=ÿ"}},
        {"longer than a pack and than 160 characters", 3,
         {"0:title=Thirteen char", "1:title=" + long_title, "2:title=Exactly twelv", "3:title=" + long_title + "!",
          "0:performer=" + long_title}},
        {"every field", 2,
         {"0:title=T", "0:performer=P", "0:songwriter=S", "0:composer=C", "0:arranger=A", "0:message=M",
          "0:genre=Jazz", "0:catalog=1234567890123", "1:title=t1", "1:performer=p1", "1:songwriter=s1",
          "1:composer=c1", "1:arranger=a1", "1:message=m1", "1:isrc=USABC1234567", "2:title=t2",
          "2:performer=p2", "2:songwriter=s2", "2:composer=c2", "2:arranger=a2", "2:message=m2",
          "2:isrc=GBXYZ7654321"}},
        {"a field on the first tracks only", 4, {"0:title=Disc", "0:performer=All", "1:performer=One",
                                                 "2:performer=Two"}},
        {"ninety-nine tracks", 99, ninety_nine},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cd_text text = text_of(c.tracks, c.args);
        std::string packs = packs_of(text);
        ASSERT_EQ(packs.size() % PACK, 0u);
        size_t count = packs.size() / PACK;
        for (size_t i = 0; i < count; ++i) {
            const auto *p = reinterpret_cast<const uint8_t *>(packs.data()) + i * PACK;
            EXPECT_EQ(p[2], i) << "sequence of pack " << i;
            EXPECT_EQ(stored_crc(packs, i), cda_mkdisc::cd_text_crc(p, 16)) << "pack " << i;
        }
        // The three size packs close the block: 3 of type 0x8F, the last sequence number.
        ASSERT_GE(count, 4u);
        EXPECT_EQ(static_cast<uint8_t>(packs[(count - 3) * PACK]), 0x8F);
        EXPECT_EQ(static_cast<uint8_t>(packs[(count - 2) * PACK + 4 + 7]), 3);
        EXPECT_EQ(static_cast<uint8_t>(packs[(count - 2) * PACK + 4 + 8]), count - 1);
        expect_libcdio_reads(packs, text);
    }
}

// The text of one pack type as the packs carry it, one string a track.
std::string type_text(const std::string &packs, uint8_t type)
{
    std::string text;
    for (size_t at = 0; at < packs.size(); at += PACK)
        if (static_cast<uint8_t>(packs[at]) == type)
            text += packs.substr(at + 4, 12);
    return text;
}

// libcdio 2.1.0's reader passes over an empty string without counting it, so what follows
// one in the same pack goes to the track before (a disc without a title gets track 1's);
// it is checked here byte by byte instead.
TEST(CdTextPacks, TracksWithoutAFieldOthersHaveGetEmptyStrings)
{
    cd_text text = text_of(4, {"1:title=A", "3:title=Ccccccccccccc"});
    std::string packs = packs_of(text);
    // The disc, track 1, 2, 3 and 4: five strings, padded to whole packs.
    EXPECT_EQ(type_text(packs, 0x80),
              std::string("\0A\0\0Ccccccccccccc\0\0", 20) + std::string(4, '\0'));
    // The second pack begins inside track 3's title, 8 of its characters before it.
    ASSERT_EQ(static_cast<uint8_t>(packs[PACK]), 0x80);
    EXPECT_EQ(packs[PACK + 1], 3);
    EXPECT_EQ(packs[PACK + 3], 8);
    // A genre only on the disc: its code ("not defined") and the text; no field here
    // belongs to a track, so the ISRC packs carry the catalog alone.
    cd_text genre = text_of(2, {"0:genre=Folk", "0:catalog=1234567890123"});
    std::string genre_packs = packs_of(genre);
    EXPECT_EQ(type_text(genre_packs, 0x87), std::string("\0\1Folk", 6) + std::string(6, '\0'));
    EXPECT_EQ(type_text(genre_packs, 0x8E),
              std::string("1234567890123\0\0\0", 16) + std::string(8, '\0'));
}

// An ISRC given in small letters is written in capitals, as ISRCs are.
TEST(CdTextPacks, AnIsrcIsWrittenInCapitals)
{
    cd_text text = text_of(1, {"1:isrc=usabc1234567"});
    EXPECT_EQ(type_text(packs_of(text), 0x8E),
              std::string("\0USABC1234567\0", 14) + std::string(10, '\0'));
    EXPECT_EQ(cda_mkdisc::cue_text_lines(text, 1), "    ISRC USABC1234567\n");
}

TEST(CdTextPacks, RefusesTextCdTextCannotHold)
{
    struct bad_case {
        const char *name;
        std::string arg;
    };
    // clang-format off
    const bad_case cases[] = {
        {"beyond ISO-8859-1", "1:title=5 €"},
        {"Japanese", "0:performer=日本"},
        {"not UTF-8", "1:title=caf\xE9"},
        {"a control character", "1:title=a\tb"},
        {"a quote, which a sheet cannot hold", "1:title=Say \"hi\" now"},
        {"empty", "1:title="},
        {"longer than a reader takes", "1:title=" + std::string(254, 'x')},
        {"a track the disc lacks", "3:title=x"},
        {"not a number", "one:title=x"},
        {"a negative track", "-1:title=x"},
        {"a track of three digits", "001:title=x"},
        {"a blank before the track", " 1:title=x"},
        {"no track", ":title=x"},
        {"unknown field", "1:lyrics=x"},
        {"no field", "1=x"},
        {"an ISRC for the disc", "0:isrc=USABC1234567"},
        {"a catalog for a track", "1:catalog=1234567890123"},
        {"a genre for a track", "1:genre=Jazz"},
        {"an ISRC of 11 characters", "1:isrc=USABC123456"},
        {"an ISRC with a dash", "1:isrc=US-AB-12-34567"},
        {"a catalog of letters", "0:catalog=12345678901AB"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cd_text text(2);
        std::string error;
        EXPECT_FALSE(cda_mkdisc::add_text_value(c.arg, text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(text.empty());
        std::string base = work_path("refused");
        EXPECT_EQ(mkdisc("--text " + quote(c.arg) + " " + quote(base) + " pattern:300 pattern:300"),
                  2);
        for (const char *ext : {".bin", ".cue", ".cdt"})
            EXPECT_FALSE(std::filesystem::exists(base + ext)) << ext;
    }
    cd_text twice(1);
    std::string error;
    EXPECT_TRUE(cda_mkdisc::add_text_value("1:title=x", twice, &error));
    EXPECT_FALSE(cda_mkdisc::add_text_value("1:title=y", twice, &error));
    EXPECT_EQ(twice.values[1][0], "x");
    // More text than the 253 packs of a block: 99 titles of 40 characters.
    cd_text full(99);
    for (unsigned t = 1; t <= 99; ++t)
        ASSERT_TRUE(cda_mkdisc::add_text_value(std::to_string(t) + ":title=" + std::string(40, 'x'),
                                               full, &error));
    std::string packs;
    EXPECT_FALSE(cda_mkdisc::cd_text_packs(full, &packs, &error));
    EXPECT_NE(error.find("packs"), std::string::npos) << error;
}

// What `cda-mkdisc --nrg --text` writes: the .cdt (header and packs), the same packs in the
// Nero image's CDTX chunk, the sheet's lines and CDTEXTFILE; the sheet opens in our reader
// with its text.
TEST(CdTextFiles, SheetCdtAndNeroImageCarryTheText)
{
    std::string base = work_path("texted");
    const std::vector<std::string> args = {
        "0:title=Ça va",    "0:performer=Ensemble", "0:catalog=1234567890123", "0:genre=Chanson",
        "1:title=Première", "1:isrc=FRABC2500001",  "2:composer=Satie"};
    std::string options = "--nrg";
    for (const std::string &arg : args)
        options += " --text " + quote(arg);
    ASSERT_EQ(mkdisc(options + " " + quote(base) + " pattern:300 pattern:300"), 0);

    std::string packs = packs_of(text_of(2, args));
    std::string cdt = file_text(base + ".cdt");
    size_t length = packs.size() + 2;
    const std::string header = {static_cast<char>(length >> 8), static_cast<char>(length), 0, 0};
    EXPECT_EQ(cdt, header + packs);
    std::string nrg = file_text(base + ".nrg");
    size_t chunk = nrg.find("CDTX");
    ASSERT_NE(chunk, std::string::npos);
    EXPECT_EQ(nrg.substr(chunk + 4, 4), std::string({0, 0, static_cast<char>(packs.size() >> 8),
                                                     static_cast<char>(packs.size())}));
    EXPECT_EQ(nrg.substr(chunk + 8, packs.size()), packs);

    EXPECT_EQ(file_text(base + ".cue"), "TITLE \"Ça va\"\n"
                                        "PERFORMER \"Ensemble\"\n"
                                        "REM GENRE \"Chanson\"\n"
                                        "CATALOG 1234567890123\n"
                                        "CDTEXTFILE \"texted.cdt\"\n"
                                        "FILE \"texted.bin\" BINARY\n"
                                        "  TRACK 01 AUDIO\n"
                                        "    TITLE \"Première\"\n"
                                        "    ISRC FRABC2500001\n"
                                        "    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n"
                                        "    COMPOSER \"Satie\"\n"
                                        "    INDEX 01 00:04:00\n");
    std::string error;
    auto drive = cda_platform::open_drive(base + ".cue", &error);
    ASSERT_TRUE(drive) << error;
    cda_platform::disc_text text = drive->text();
    EXPECT_EQ(text.disc.title, "Ça va");
    EXPECT_EQ(text.disc.performer, "Ensemble");
    EXPECT_EQ(text.catalog, "1234567890123");
    EXPECT_EQ(text.genre, "Chanson");
    ASSERT_TRUE(text.track(1) && text.track(2));
    EXPECT_EQ(text.track(1)->title, "Première");
    EXPECT_EQ(text.track(1)->isrc, "FRABC2500001");
    EXPECT_EQ(text.track(2)->composer, "Satie");
    // cuetools' reader takes the sheet, CDTEXTFILE and all.
    std::string printed = work_path("cueprint.txt");
    ASSERT_EQ(
        std::system(("cueprint " + quote(base + ".cue") + " >" + quote(printed) + " 2>&1").c_str()),
        0)
        << file_text(printed);
    for (const char *line :
         {"title:\t\tPremi\xC3\xA8re\n", "composer:\tSatie\n", "ISRC:\t\tFRABC2500001\n"})
        EXPECT_NE(file_text(printed).find(line), std::string::npos) << line << file_text(printed);

    // Without --text there is no .cdt and no CDTX.
    std::string plain = work_path("plain");
    ASSERT_EQ(mkdisc("--nrg " + quote(plain) + " pattern:300"), 0);
    EXPECT_FALSE(std::filesystem::exists(plain + ".cdt"));
    EXPECT_EQ(file_text(plain + ".nrg").find("CDTX"), std::string::npos);
    EXPECT_EQ(file_text(plain + ".cue").find("CDTEXTFILE"), std::string::npos);

    // A Nero image whose chunks libcdio would not read in full is refused, nothing written.
    std::string many = work_path("many");
    std::string tracks;
    for (int t = 0; t < 80; ++t)
        tracks += " pattern:300";
    EXPECT_EQ(mkdisc("--nrg --text 1:title=x " + quote(many) + tracks), 1);
    for (const char *ext : {".bin", ".cue", ".cdt", ".nrg"})
        EXPECT_FALSE(std::filesystem::exists(many + ext)) << ext;
}

}  // namespace
