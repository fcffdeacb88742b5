// The now-playing view: each kind draws only its own line, and none draws nothing.
#include <gtest/gtest.h>

#include <string>

#include "play_view.h"
#include "stream_text.h"

// A temporary file is no terminal: its width is unknown, so nothing is cut.
TEST(PlayView, EachKindShowsItsOwnLine)
{
    using kind = cda_play::play_view::kind;
    const cda_play::now_playing state{"track 1 of 2", "Title", 61, 200, "cda_audio", false};
    const std::string status = "\rtrack 1 of 2  Title  1:01 / 3:20  cda_audio\x1b[K";
    const std::string progress = "\rtrack 1 01:01 / 03:20 [#########---------------------]\x1b[K";
    struct row {
        const char *what;
        kind shown;
        std::string written;
    } rows[] = {
        {"none", kind::none, ""},
        {"the progress bar", kind::progress_bar, progress + "\r\x1b[K"},
        {"the status line", kind::status_line, status + "\r\x1b[K"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        player_test::temporary_stream stream;
        ASSERT_NE(stream.get(), nullptr);
        cda_play::play_view view(stream.get(), r.shown, 200, "track 1");
        view.progress(61);
        view.status(state);
        view.clear();
        view.clear();  // a second clear finds nothing to erase
        EXPECT_EQ(stream.text(), r.written);
    }
}
