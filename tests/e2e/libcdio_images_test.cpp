// libcdio's own disc images with CD-Text, from its source package's test data
// (scripts/fetch-libcdio-test-data.sh): cda-play lists the names and the table that libcdio
// itself reads from them, through its CD-Text interface.
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>

#include <cstdlib>
#include <map>

#include "e2e_support.h"

namespace {

using namespace e2e;

std::string data_path(const std::string &name)
{
    return std::string(CDA_LIBCDIO_TEST_DATA) + "/" + name;
}

// The names of a disc or a track that both readers give.
struct names {
    std::string title, performer, code;  // code: the catalog, or the track's ISRC
    bool operator==(const names &o) const
    {
        return title == o.title && performer == o.performer && code == o.code;
    }
};

std::ostream &operator<<(std::ostream &out, const names &n)
{
    return out << "{" << quote(n.title) << ", " << quote(n.performer) << ", " << quote(n.code)
               << "}";
}

// What a disc's listing gives: the disc's names (track 0), each track's and its start.
struct listing {
    std::map<int, names> text;
    std::map<int, uint32_t> starts;
    std::map<int, std::string> flags;  // "PRE DCP 4CH", the control bits of each track
};

std::string flag_words(bool pre_emphasis, bool copy_permitted, bool four_channel)
{
    std::string words;
    for (auto [on, word] :
         {std::pair{pre_emphasis, "PRE"}, {copy_permitted, "DCP"}, {four_channel, "4CH"}})
        if (on)
            words += (words.empty() ? "" : " ") + std::string(word);
    return words;
}

std::string owned(char *text)
{
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// As libcdio reads the image: cdio_get_cdtext's first block, the track's ISRC (without
// the hyphens it may be printed with) and the disc's catalog number.
listing read_with_libcdio(const std::string &path)
{
    listing l;
    CdIo_t *cdio = cdio_open(path.c_str(), DRIVER_UNKNOWN);
    if (!cdio) {
        ADD_FAILURE() << "libcdio cannot open " << path;
        return l;
    }
    cdtext_t *text = cdio_get_cdtext(cdio);
    auto field = [text](cdtext_field_t f, int track) {
        const char *value = text ? cdtext_get_const(text, f, static_cast<track_t>(track)) : nullptr;
        return std::string(value ? value : "");
    };
    l.text[0] = {field(CDTEXT_FIELD_TITLE, 0), field(CDTEXT_FIELD_PERFORMER, 0),
                 owned(cdio_get_mcn(cdio))};
    for (int t = cdio_get_first_track_num(cdio); t <= cdio_get_last_track_num(cdio); t++) {
        std::string isrc = owned(cdio_get_track_isrc(cdio, static_cast<track_t>(t)));
        isrc.erase(std::remove(isrc.begin(), isrc.end(), '-'), isrc.end());
        l.text[t] = {field(CDTEXT_FIELD_TITLE, t), field(CDTEXT_FIELD_PERFORMER, t), isrc};
        l.starts[t] = static_cast<uint32_t>(cdio_get_track_lsn(cdio, static_cast<track_t>(t)));
        auto track = static_cast<track_t>(t);
        l.flags[t] = flag_words(cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE,
                                cdio_get_track_copy_permit(cdio, track) == CDIO_TRACK_FLAG_TRUE,
                                cdio_get_track_channels(cdio, track) == 4);
    }
    cdio_destroy(cdio);
    return l;
}

// The string value of "key" in a line of cda-play's JSON (these images' names need no
// escapes); empty where it has none.
std::string json_value(const std::string &line, const std::string &key)
{
    size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    if (line[at] != '"')
        return line.substr(at, line.find_first_of(",}", at) - at);
    return line.substr(at + 1, line.find('"', at + 1) - at - 1);
}

// As cda-play --list --json gives it.
listing read_with_cda_play(const std::string &json)
{
    listing l;
    std::string disc = json.substr(0, json.find("\"tracks\""));
    l.text[0] = {json_value(disc, "title"), json_value(disc, "performer"),
                 json_value(disc, "catalog")};
    std::istringstream lines(json.substr(disc.size()));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("{\"number\": ") == std::string::npos)
            continue;
        int t = std::atoi(json_value(line, "number").c_str());
        l.text[t] = {json_value(line, "title"), json_value(line, "performer"),
                     json_value(line, "isrc")};
        l.starts[t] = static_cast<uint32_t>(std::stoul(json_value(line, "start_sector")));
        l.flags[t] = flag_words(json_value(line, "pre_emphasis") == "true",
                                json_value(line, "copy_permitted") == "true",
                                json_value(line, "four_channel") == "true");
    }
    return l;
}

// Each image as the files say, cda-play's listing and libcdio's alike, the tracks' flags
// too. libcdio reads
// cdtext.toc's SILENCE as no sectors (it warns it is not implemented): its starts are not
// compared there.
TEST(LibcdioImages, ListedAsLibcdioReadsThem)
{
    const std::string missing_help =
        "libcdio's test images are missing from " + std::string(CDA_LIBCDIO_TEST_DATA) +
        ": get them with scripts/fetch-libcdio-test-data.sh (as root where apt has no deb-src "
        "entry), which scripts/install-deps.sh testdata runs";
    const names join = {"Join us now we have the software", "Richard Stallman", "0000010271955"};
    struct image_case {
        const char *image;
        listing expected;
        bool libcdio_starts;
        const char *note;  // what cda-play tells on its standard error, "" for nothing
        const char *row;  // a line of the text listing
    };
    const image_case cases[] = {
        // ISRC "US-XX1-98-01234", DISC_ID, UPC_EAN "", and a track that is SILENCE only.
        {"cdtext.toc",
         {{{0, {"CD Title", "Performer", ""}}, {1, {"Track Title", "Performer", "USXX19801234"}}},
          {{1, 0}},
          {}},
         false,
         "",
         "    1        0  01:00.00     4500  audio  -            cda_audio  USXX19801234  Track "
         "Title / "
         "Performer\n"},
        // FILE "CDDA.BIN", the file cdda.bin: the one name beside the sheet without case.
        {"cdda.cue",
         {{{0, join}, {1, {"Soft", "Richard S", ""}}}, {{1, 0}}, {}},
         true,
         "",
         "    1        0  00:04.02      302  audio  DCP          cda_audio  -             Soft / "
         "Richard S\n"},
        // FILE "BOING.BIN", which is not there: the .bin named like the sheet, said so.
        {"p1.cue",
         {{{0, join}, {1, {}}, {2, {}}}, {{1, 75}, {2, 225}}, {}},
         true,
         "line 4: FILE 'BOING.BIN' is not there; read '",
         "    2      225  00:01.02       77  audio  DCP          cda_audio\n"},
    };
    for (const char *file : {"cdtext.toc", "cdda.cue", "cdda.bin", "p1.cue", "p1.bin"})
        ASSERT_TRUE(std::filesystem::exists(data_path(file))) << missing_help;
    cdio_loglevel_default = CDIO_LOG_ERROR;
    for (const image_case &c : cases) {
        SCOPED_TRACE(c.image);
        std::string path = data_path(c.image);
        play_result json = run_play(work_dir(), {"--drive", "D=" + path, "--list", "--json", "D:"});
        ASSERT_EQ(json.status, 0) << json.err;
        listing ours = read_with_cda_play(json.out);
        EXPECT_EQ(ours.text, c.expected.text) << json.out;
        EXPECT_EQ(ours.starts, c.expected.starts) << json.out;
        listing theirs = read_with_libcdio(path);
        EXPECT_EQ(theirs.text, c.expected.text);
        EXPECT_EQ(ours.flags, theirs.flags) << json.out;
        if (c.libcdio_starts) {
            EXPECT_EQ(theirs.starts, c.expected.starts);
        }
        if (*c.note)
            EXPECT_NE(json.err.find(c.note), std::string::npos) << json.err;
        else
            EXPECT_EQ(json.err, "");

        play_result text = run_play(work_dir(), {"--drive", "D=" + path, "--list", "D:"});
        ASSERT_EQ(text.status, 0) << text.err;
        const names &disc = c.expected.text.at(0);
        std::string head = "title:       " + disc.title + "\nperformer:   " + disc.performer +
                           "\n" + (disc.code.empty() ? "" : "catalog:     " + disc.code + "\n");
        EXPECT_EQ(text.out.compare(0, head.size(), head), 0) << text.out;
        EXPECT_NE(text.out.find(c.row), std::string::npos) << text.out;
    }
}

}  // namespace
