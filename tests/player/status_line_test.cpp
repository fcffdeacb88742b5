// The status line of a play: what it shows of the track and how it fits the terminal.
// text_columns() counts with a UTF-8 locale of its own, so no setlocale() is needed here.
#include <gtest/gtest.h>

#include <string>

#include "status_line.h"

// The status line fits in the terminal's width less one column: the names are cut on a
// whole character (here a two-byte one), not after a space, and counted in the columns a
// terminal gives them; this program's own parts are always shown.
TEST(StatusLine, TheNamesGiveWayToTheTerminalsWidth)
{
    const std::string label = "track 2 of 7", rest = "  0:12 / 3:45  pcm_s16le";
    const std::string names = "Caf\xc3\xa9 du Monde / Les Fr\xc3\xa8res";  // 26 characters
    const std::string tokyo = "\u6771\u4eac / Tokyo";
    struct row {
        std::string names;
        int columns;
        std::string shown;
    } rows[] = {
        {names, 0, label + "  " + names + rest},  // width unknown
        {names, 80, label + "  " + names + rest},  // 64 characters
        {names, 65, label + "  " + names + rest},
        {names, 64, label + "  Caf\xc3\xa9 du Monde / Les Fr\xc3\xa8r\u2026" + rest},
        {names, 45, label + "  Caf\xc3\xa9\u2026" + rest},  // no space before the cut
        {names, 41, label + "  C\u2026" + rest},
        {names, 40, label + rest},
        // Too narrow for the label and the times: cut at the width, down to nothing.
        {names, 30, "track 2 of 7  0:12 / 3:45  pc"},
        {names, 10, "track 2 o"},
        {names, 2, "t"},
        {names, 1, ""},
        {"", 20, "track 2 of 7  0:12 "},
        {"", 80, label + rest},
        // Wide characters take two columns each: 12 columns of names, a line of 50.
        {tokyo, 51, label + "  " + tokyo + rest},
        {tokyo, 50, label + "  \u6771\u4eac / Tok\u2026" + rest},
        {tokyo, 44, label + "  \u6771\u4eac\u2026" + rest},
        {tokyo, 43, label + "  \u6771\u2026" + rest},
        {tokyo, 41, label + rest},
    };
    for (const row &r : rows)
        EXPECT_EQ(cda_play::status_line(label, r.names, rest, r.columns), r.shown)
            << r.columns << " columns";
}

// Where the locale is not UTF-8, the line keeps to ASCII: the names' other bytes are
// written \xHH and the cut is "...".
TEST(StatusLine, InAnAsciiLocaleTheLineIsAscii)
{
    const std::string label = "track 2 of 7", rest = "  0:12 / 3:45  pcm_s16le";
    const std::string names = "Caf\xc3\xa9 / Zo\xc3\xab";
    struct row {
        int columns;
        std::string shown;
    } rows[] = {
        {0, label + "  Caf\\xc3\\xa9 / Zo\\xc3\\xab" + rest},
        {80, label + "  Caf\\xc3\\xa9 / Zo\\xc3\\xab" + rest},
        {53, label + "  Caf\\xc3\\xa9..." + rest},
        {52, label + "  Caf\\xc3..." + rest},  // a byte's escape is cut whole
        {48, label + "  Caf..." + rest},
        {45, label + "  Caf..." + rest},
        {40, label + rest},
    };
    for (const row &r : rows) {
        std::string shown = cda_play::status_line(label, names, rest, r.columns, true);
        EXPECT_EQ(shown, r.shown) << r.columns << " columns";
        for (char c : shown)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << shown;
    }
}

// What is playing, as the line shows it: the times as m:ss from the heard and total
// seconds, the decoder, "paused" last; the pause note is kept when the names are cut.
TEST(StatusLine, TheTextShowsTheTimesTheDecoderAndThePause)
{
    struct row {
        const char *what;
        cda_play::now_playing state;
        int columns;
        std::string shown;
    } rows[] = {
        {"playing",
         {"track 2 of 7", "Title / Performer", 12.7, 225, "cda_audio", false},
         0,
         "track 2 of 7  Title / Performer  0:12 / 3:45  cda_audio"},
        {"paused",
         {"track 2 of 7", "Title / Performer", 12.7, 225, "cda_audio", true},
         0,
         "track 2 of 7  Title / Performer  0:12 / 3:45  cda_audio  paused"},
        {"no names",
         {"track 1 of 1", "", 0, 59.9, "pcm_s16le", false},
         80,
         "track 1 of 1  0:00 / 0:59  pcm_s16le"},
        {"an hour and more",
         {"track 9 of 9", "", 3600, 4000.5, "dca", false},
         0,
         "track 9 of 9  60:00 / 66:40  dca"},
        {"a negative time shows as none",
         {"track 1 of 2", "", -3, 10, "pcm_s16le", false},
         0,
         "track 1 of 2  0:00 / 0:10  pcm_s16le"},
        // 63 columns of text: one column too many for 63, so the names lose two.
        {"fits in 64",
         {"track 1 of 1", "Title / Performer", 12, 225, "cda_audio", true},
         64,
         "track 1 of 1  Title / Performer  0:12 / 3:45  cda_audio  paused"},
        {"cut in 63",
         {"track 1 of 1", "Title / Performer", 12, 225, "cda_audio", true},
         63,
         "track 1 of 1  Title / Perform\u2026  0:12 / 3:45  cda_audio  paused"},
        {"no room for the names",
         {"track 1 of 1", "Title / Performer", 12, 225, "cda_audio", true},
         45,
         "track 1 of 1  0:12 / 3:45  cda_audio  paused"},
        // Not even the label and the times fit: the line is cut, never wrapped.
        {"cut to the width",
         {"track 1 of 1", "Title / Performer", 12, 225, "cda_audio", true},
         20,
         "track 1 of 1  0:12 "},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(cda_play::status_text(r.state, r.columns), r.shown);
    }
}
