// The progress bar: its text, and that it is redrawn only when the whole second changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "progress_bar.h"
#include "stream_text.h"

namespace {

std::string bar(int filled)
{
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(30 - filled), '-') + "]";
}

}  // namespace

// Two minute digits always; a total of 0 or less is unknown and draws no bar; the bar is
// full only once the end is reached and stays full past it.
TEST(ProgressBar, TheTextHasTheLabelTheTimesAndTheBar)
{
    struct row {
        const char *label;
        double done, total;
        std::string shown;
    } rows[] = {
        {"", 12, 0, "00:12"},
        {"track 2", 12, 0, "track 2 00:12"},
        {"track 2", 12, -1, "track 2 00:12"},
        {"", 0, 100, "00:00 / 01:40 " + bar(0)},
        {"", 3.3, 100, "00:03 / 01:40 " + bar(0)},  // not yet a thirtieth
        {"", 3.4, 100, "00:03 / 01:40 " + bar(1)},
        {"track 2", 50, 100, "track 2 00:50 / 01:40 " + bar(15)},
        {"", 99.9, 100, "01:39 / 01:40 " + bar(29)},  // never full before the end
        {"", 100, 100, "01:40 / 01:40 " + bar(30)},
        {"track 7", 150, 100, "track 7 02:30 / 01:40 " + bar(30)},
        {"", 3725, 7200, "62:05 / 120:00 " + bar(15)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.label) + " " + std::to_string(r.done) + " of " +
                     std::to_string(r.total));
        EXPECT_EQ(cda_play::progress_text(r.label, r.done, r.total), r.shown);
    }
}

TEST(ProgressBar, RedrawsOnlyWhenTheWholeSecondChanges)
{
    player_test::temporary_stream stream;
    ASSERT_NE(stream.get(), nullptr);
    cda_play::progress_bar shown(stream.get(), true, 0, "track 1");
    shown.update(0.1);
    shown.update(0.9);
    EXPECT_EQ(stream.text(), "\rtrack 1 00:00\x1b[K");
    shown.update(1.0);
    shown.update(1.5);
    EXPECT_EQ(stream.text(), "\rtrack 1 00:00\x1b[K\rtrack 1 00:01\x1b[K");
    shown.finish();
    EXPECT_EQ(stream.text(), "\rtrack 1 00:00\x1b[K\rtrack 1 00:01\x1b[K\r\x1b[K");
}

// One that is not enabled writes nothing, not even when it is finished.
TEST(ProgressBar, DisabledWritesNothing)
{
    player_test::temporary_stream stream;
    ASSERT_NE(stream.get(), nullptr);
    {
        cda_play::progress_bar hidden(stream.get(), false, 100);
        hidden.update(0);
        hidden.update(5);
        hidden.finish();
    }
    EXPECT_EQ(stream.text(), "");
}
