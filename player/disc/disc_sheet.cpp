#include "disc_sheet.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "disc_id.h"

namespace cda_play {

namespace {

struct sheet_writer {
    size_t cap = std::numeric_limits<size_t>::max();  // bytes a value keeps
    bool cut = false;  // a value was cut to `cap`
    std::vector<std::string> *notes = nullptr;  // null while the size is being tried

    // The value as a sheet can carry it: one line, in quotes.
    std::string value(const std::string &text, const std::string &what);

    // KEYWORD "text", a line, where the text is known.
    std::string line(const char *indent, const char *keyword, const std::string &text,
                     const std::string &what)
    {
        if (text.empty())
            return "";
        return std::string(indent) + keyword + " \"" + value(text, what + "'s " + keyword) + "\"\n";
    }

    // Each CD-Text field the disc or a track has, in TEXT_FIELD_NAMES' order: the cue
    // readers take the fields in any order, and the disc's and the tracks' are then
    // written alike.
    std::string lines(const char *indent, const cda_platform::text_fields &fields,
                      const std::string &what)
    {
        std::string out;
        for (const cda_platform::text_field_name &field : cda_platform::TEXT_FIELD_NAMES)
            out += line(indent, field.keyword, fields.*field.member, what);
        return out;
    }

    std::string sheet(const disc_contents &disc, const std::string &extension);
};
std::string sheet_writer::value(const std::string &text, const std::string &what)
{
    std::string out;
    out.reserve(text.size());
    bool quote = false, line_break = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '"') {
            out += '\'';
            quote = true;
        } else if (c == '\r' || c == '\n' || c == '\0') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i++;  // CR LF is one break
            out += ' ';
            line_break = true;
        } else {
            out += c;
        }
    }
    if (out.size() > cap) {
        size_t end = cap;
        // Never inside a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            end--;
        out.resize(end);
        cut = true;
    }
    if (notes && (quote || line_break))
        notes->push_back("disc.cue: " + what + " holds " +
                         (quote && line_break ? "a double quote and a line break, written as "
                                                "' and a blank"
                          : quote             ? "a double quote, written as '"
                                              : "a line break, written as a blank") +
                         " (the tags keep it)");
    return out;
}

// mm:ss:ff
std::string msf(uint32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / (60 * 75), sectors / 75 % 60,
                  sectors % 75);
    return text;
}

std::string sheet_writer::sheet(const disc_contents &disc, const std::string &extension)
{
    const cda_platform::disc_text &names = disc.text;
    std::string out = line("", "REM GENRE", names.genre, "the disc") +
                      line("", "REM DATE", names.date, "the disc");
    disc_ids ids;
    disc_ids_of(disc, &ids);  // the freedb ID stands where the MusicBrainz one cannot be made
    if (!ids.freedb.empty())
        out += "REM DISCID " + ids.freedb + "\n";
    out += line("", "REM COMMENT", names.comment, "the disc");
    if (!names.catalog.empty())
        out += "CATALOG " + names.catalog + "\n";
    out += lines("", names.disc, "the disc");
    for (const disc_track &t : disc.tracks) {
        if (t.data)
            continue;
        char head[64];
        std::snprintf(head, sizeof head, "FILE \"track%02d%s\" WAVE\n  TRACK %02d AUDIO\n",
                      t.number, extension.c_str(), t.number);
        out += head;
        if (t.flags)
            out += "    FLAGS " + flag_words(t.flags) + "\n";
        if (const cda_platform::track_text *track = names.track(t.number)) {
            out += lines("    ", *track, "track " + std::to_string(t.number));
            if (!track->isrc.empty())
                out += "    ISRC " + track->isrc + "\n";
        }
        // The pregap was not ripped (a rip starts at INDEX 01): silence of its length.
        if (t.pregap > 0)
            out += "    PREGAP " + msf(t.pregap) + "\n";
        out += "    INDEX 01 00:00:00\n";
    }
    return out;
}

size_t longest_name(const cda_platform::disc_text &names)
{
    size_t longest = std::max({names.genre.size(), names.date.size(), names.comment.size()});
    auto fields = [&longest](const cda_platform::text_fields &f) {
        for (const cda_platform::text_field_name &field : cda_platform::TEXT_FIELD_NAMES)
            longest = std::max(longest, (f.*field.member).size());
    };
    fields(names.disc);
    for (const auto &track : names.tracks)
        fields(track.second);
    return longest;
}

}  // namespace

std::string disc_sheet(const disc_contents &disc, const std::string &extension,
                       std::vector<std::string> *notes)
{
    sheet_writer writer;
    if (writer.sheet(disc, extension).size() > cda_platform::SHEET_BYTES) {
        // The longest cap at which the sheet fits; names are cut to it.
        size_t low = 0, high = longest_name(disc.text);
        while (low < high) {
            writer.cap = low + (high - low + 1) / 2;
            if (writer.sheet(disc, extension).size() <= cda_platform::SHEET_BYTES)
                low = writer.cap;
            else
                high = writer.cap - 1;
        }
        writer.cap = low;
    }
    writer.notes = notes;
    writer.cut = false;
    std::string sheet = writer.sheet(disc, extension);
    if (writer.cut && notes)
        notes->push_back("disc.cue: names longer than " + std::to_string(writer.cap) +
                         " bytes cut to that, for the sheet to stay within the " +
                         std::to_string(cda_platform::SHEET_BYTES) +
                         " bytes a sheet may hold (the tags keep them whole)");
    return sheet;
}

}  // namespace cda_play
