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

// Each CD-Text field the disc or a track has, in TEXT_FIELD_NAMES' order: the cue readers
// take the fields in any order, and the disc's and the tracks' are then written alike.
std::string text_lines(const char *indent, const cda_platform::text_fields &fields)
{
    std::string lines;
    for (const cda_platform::text_field_name &field : cda_platform::TEXT_FIELD_NAMES)
        lines += text_line(indent, field.keyword, fields.*field.member);
    return lines;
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
    sheet += text_lines("", names.disc);
    for (const disc_track &t : disc.tracks) {
        if (t.data)
            continue;
        char head[64];
        std::snprintf(head, sizeof head, "FILE \"track%02d.wav\" WAVE\n  TRACK %02d AUDIO\n",
                      t.number, t.number);
        sheet += head;
        if (t.flags)
            sheet += "    FLAGS " + flag_words(t.flags) + "\n";
        if (const cda_platform::track_text *track = names.track(t.number)) {
            sheet += text_lines("    ", *track);
            if (!track->isrc.empty())
                sheet += "    ISRC " + track->isrc + "\n";
        }
        sheet += "    INDEX 01 00:00:00\n";
    }
    return sheet;
}

}  // namespace cda_play
