#include "disc_sheet.h"

#include <cstdio>

#include "quoted_text.h"

namespace cda_play {

namespace {

// KEYWORD "text", a line, where the text is known; its control bytes escaped, as a sheet
// holds one line a statement.
std::string text_line(const char *indent, const char *keyword, const std::string &text)
{
    if (text.empty())
        return "";
    return std::string(indent) + keyword + " \"" + cda_platform::escape_controls(text) + "\"\n";
}

}  // namespace

std::string disc_sheet(const disc_contents &disc)
{
    const cda_platform::disc_text &names = disc.text;
    std::string sheet = text_line("", "REM GENRE", names.genre) +
                        text_line("", "REM DATE", names.date) +
                        text_line("", "REM COMMENT", names.comment);
    if (!names.catalog.empty())
        sheet += "CATALOG " + names.catalog + "\n";
    sheet += text_line("", "PERFORMER", names.disc.performer) +
             text_line("", "TITLE", names.disc.title) +
             text_line("", "SONGWRITER", names.disc.songwriter);
    for (const disc_track &t : disc.tracks) {
        if (t.data)
            continue;
        char head[64];
        std::snprintf(head, sizeof head, "FILE \"track%02d.wav\" WAVE\n  TRACK %02d AUDIO\n",
                      t.number, t.number);
        sheet += head;
        if (const cda_platform::track_text *track = names.track(t.number)) {
            sheet += text_line("    ", "TITLE", track->title) +
                     text_line("    ", "PERFORMER", track->performer) +
                     text_line("    ", "SONGWRITER", track->songwriter) +
                     text_line("    ", "COMPOSER", track->composer) +
                     text_line("    ", "ARRANGER", track->arranger) +
                     text_line("    ", "MESSAGE", track->message);
            if (!track->isrc.empty())
                sheet += "    ISRC " + track->isrc + "\n";
        }
        sheet += "    INDEX 01 00:00:00\n";
    }
    return sheet;
}

}  // namespace cda_play
