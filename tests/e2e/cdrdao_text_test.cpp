// A cdrdao table's CD_TEXT as Debian's cdrdao reads it (toc2cddb prints the disc's
// performer and title and each track's title, as ISO-8859-1 bytes): cda-play lists the
// same names.
#include <cstdio>

#include "e2e_support.h"
#include "sheet_text.h"

namespace {

using namespace e2e;

// The text after "KEY=" on its line of toc2cddb's output; empty where there is none.
std::string cddb_field(const std::string &cddb, const std::string &key)
{
    // The newline in front ties the key to the start of a line, so a key is not found inside a
    // longer one that ends the same way. A key on the very first line of the output would be
    // missed.
    size_t at = cddb.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    // Steps over the newline, the key and the equals sign, to the first byte of the value.
    at += key.size() + 2;
    // On a last line without a newline find gives npos, and substr then stops at the end of the
    // text.
    return cddb.substr(at, cddb.find('\n', at) - at);
}

TEST(CdrdaoText, NamesAsCdrdaoReadsThem)
{
    int status;
    command_output("command -v toc2cddb >/dev/null", &status);
    ASSERT_EQ(status, 0) << "toc2cddb is missing: install Debian's cdrdao "
                            "(scripts/install-deps.sh testdata)";
    struct text_case {
        const char *name;
        std::string disc, track;  // the disc's CD_TEXT block, the first track's
    };
    // clang-format off
    const text_case cases[] = {
        {"octal bytes, escaped quotes, backslashes",
         "LANGUAGE 0 { TITLE \"Caf\\351 \\\"Noir\\\"\" PERFORMER \"Mot\\366rhead\" }",
         "LANGUAGE 0 { TITLE \"a\\\\b\\n\\\\\\101\" }"},
        {"a NUL byte", "LANGUAGE 0 { TITLE \"ab\\000cd\" PERFORMER \"p\" }", "LANGUAGE 0 { TITLE \"t\" }"},
        {"bytes of ISO-8859-1 as they are", "LANGUAGE 0 { TITLE \"\xC9t\xE9\" PERFORMER \"\xDF\" }",
         "LANGUAGE 0 { TITLE \"\xFC\" }"},
        {"language 0 of two, with a map",
         "LANGUAGE_MAP { 0:8 1 : EN } LANGUAGE 1 { TITLE \"one\" } LANGUAGE 0 { TITLE \"zero\" PERFORMER \"p0\" }",
         "LANGUAGE 1 { TITLE \"t1\" } LANGUAGE 0 { TITLE \"t0\" }"},
    };
    // clang-format on
    std::string dir = work_dir();
    // Four seconds of silence: 176,400 bytes are one second of 44.1 kHz stereo in 16-bit samples.
    ASSERT_TRUE(write_file(dir + "/a.bin", std::string(4 * 176400, '\0')));
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string toc = dir + "/disc.toc";
        ASSERT_TRUE(write_file(toc, "CD_DA\nCD_TEXT {\n" + c.disc +
                                        "\n}\nTRACK AUDIO\nCD_TEXT {\n" + c.track +
                                        "\n}\nFILE \"a.bin\" 0\n"));
        std::string cddb =
            command_output("cd " + quote(dir) + " && toc2cddb disc.toc 2>&1", &status);
        ASSERT_EQ(status, 0) << cddb;
        // From here on both sides are UTF-8, so toc2cddb's single-byte accents can be compared
        // with what cda-play prints.
        cddb = cda_platform::utf8_of_windows_1252(cddb);
        std::string both = cddb_field(cddb, "DTITLE"), track = cddb_field(cddb, "TTITLE0");
        // DTITLE joins performer and title with a spaced slash and the first one splits them, so
        // no performer in the cases may hold one.
        size_t slash = both.find(" / ");
        ASSERT_NE(slash, std::string::npos) << cddb;
        std::string performer = both.substr(0, slash), title = both.substr(slash + 3);

        play_result r = run_play(dir, {"--drive", "D=" + toc, "--list", "D:"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The two names must be all that stands before the disc IDs. Without a musicbrainz line
        // the whole output is compared, which fails.
        EXPECT_EQ(r.out.compare(0, r.out.find("musicbrainz: "),
                                "title:       " + title + "\nperformer:   " + performer + "\n"),
                  0)
            << r.out << cddb;
        EXPECT_NE(r.out.find("audio  -            cda_audio  -             " + track + "\n"),
                  std::string::npos)
            << r.out << cddb;
    }
}

}  // namespace
