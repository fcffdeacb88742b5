// The one line redrawn in place: nothing is written that the terminal already shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_painter.h"
#include "stream_text.h"

namespace {

const std::string ERASE = "\x1b[K";

}  // namespace

// Each row is a run of draws ("d:TEXT") and clears ("c"), and what the stream then holds:
// a line the same as the one shown is not written again, and a clear writes the erase only
// where something is shown, so that the first line after it is drawn again.
TEST(LinePainter, WritesOnlyWhatChanges)
{
    struct row {
        const char *what;
        std::vector<std::string> steps;
        std::string written;
    } rows[] = {
        {"one line", {"d:a"}, "\ra" + ERASE},
        {"the same line twice", {"d:a", "d:a"}, "\ra" + ERASE},
        {"a new line", {"d:a", "d:ab", "d:ab"}, "\ra" + ERASE + "\rab" + ERASE},
        {"back to a line shown before",
         {"d:a", "d:b", "d:a"},
         "\ra" + ERASE + "\rb" + ERASE + "\ra" + ERASE},
        {"an empty line is drawn once", {"d:", "d:"}, "\r" + ERASE},
        {"a clear with nothing drawn", {"c"}, ""},
        {"a clear after a line", {"d:a", "c"}, "\ra" + ERASE + "\r" + ERASE},
        {"a second clear", {"d:a", "c", "c"}, "\ra" + ERASE + "\r" + ERASE},
        {"the same line after a clear",
         {"d:a", "c", "d:a"},
         "\ra" + ERASE + "\r" + ERASE + "\ra" + ERASE},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        player_test::temporary_stream stream;
        ASSERT_NE(stream.get(), nullptr);
        {
            cda_play::line_painter painter(stream.get());
            for (const std::string &step : r.steps) {
                if (step == "c")
                    painter.clear();
                else
                    painter.draw(step.substr(2));
            }
            EXPECT_EQ(stream.text(), r.written);
        }
        // A painter that is done leaves the line empty, and writes nothing where it is.
        bool shown = !r.steps.empty() && r.steps.back() != "c";
        EXPECT_EQ(stream.text(), r.written + (shown ? "\r" + ERASE : ""));
    }
}
