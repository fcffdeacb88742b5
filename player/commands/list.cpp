// --list: a disc's table of contents as the module sees it, as text or JSON.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cd_da.h"
#include "cd_drive.h"
#include "commands.h"
#include "disc_id.h"
#include "drives.h"
#include "output_file.h"
#include "quoted_text.h"
#include "track_player.h"
#include "track_tags.h"

namespace cda_play {

namespace {

// Raised when a key changes its meaning or goes; new keys keep it.
constexpr int LIST_JSON_VERSION = 1;

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    // Control characters escaped, DEL and the C1 controls (U+0080 to U+009F) among them:
    // the list goes to a terminal too.
    for (size_t i = 0; i < text.size(); i++) {
        auto c = static_cast<unsigned char>(text[i]);
        unsigned control = c < 0x20 || c == 0x7F ? c : 0;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            control = static_cast<unsigned char>(text[++i]);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (control || c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", control);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

const char *json_bool(bool value)
{
    return value ? "true" : "false";
}

// ", "key": "value" where the value is known.
std::string json_field(const char *key, const std::string &value)
{
    return value.empty() ? "" : std::string(", \"") + key + "\": " + json_string(value);
}

// What the disc is given above the table and in the JSON: its label, its key, its value.
struct disc_field {
    const char *label;
    const char *key;
    const std::string *value;
};

std::vector<disc_field> disc_fields(const cda_platform::disc_text &text, const disc_ids &ids)
{
    return {{"title:", "title", &text.disc.title},
            {"performer:", "performer", &text.disc.performer},
            {"catalog:", "catalog", &text.catalog},
            {"musicbrainz:", "musicbrainz_id", &ids.musicbrainz},
            {"freedb:", "freedb_id", &ids.freedb},
            {"lookup:", "musicbrainz_lookup", &ids.lookup}};
}

// The disc's lines above the table: its names and IDs, where known, a line each.
std::string disc_lines(const cda_platform::disc_text &text, const disc_ids &ids)
{
    std::string lines;
    for (const disc_field &field : disc_fields(text, ids))
        if (!field.value->empty())
            lines += std::string(field.label) + std::string(13 - std::strlen(field.label), ' ') +
                     cda_platform::escape_controls(*field.value) + "\n";
    return lines;
}

// What a track's row adds after its codec: its ISRC, title and performer, where known.
std::string row_names(const cda_platform::track_text *text)
{
    if (!text || (text->isrc.empty() && text->title.empty() && text->performer.empty()))
        return "";
    std::string names = "  " + (text->isrc.empty() ? std::string("-") : text->isrc);
    names.append(names.size() < 14 ? 14 - names.size() : 0, ' ');
    return names + "  " +
           title_and_performer(cda_platform::escape_controls(text->title),
                               cda_platform::escape_controls(text->performer));
}

__attribute__((format(printf, 2, 3))) void append(std::string *text, const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *text += line;
}

// The list as one JSON document: the layout's version first; a key whose value the disc
// does not give is left out, never given empty (cda-play(1), "JSON").
std::string json_list(const disc_contents &disc, const std::vector<std::string> &codecs,
                      const disc_ids &ids)
{
    const cda_platform::disc_text &names = disc.text;
    std::string text;
    append(&text, "{\n  \"version\": %d,\n  \"drive\": \"%c:\"", LIST_JSON_VERSION, disc.letter);
    for (const disc_field &field : disc_fields(names, ids))
        if (!field.value->empty())
            text += ",\n  \"" + std::string(field.key) + "\": " + json_string(*field.value);
    text += ",\n  \"tracks\": [";
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const disc_track &t = disc.tracks[i];
        append(&text,
               "%s\n    {\"number\": %d, \"start_sector\": %u, \"length\": \"%s\", "
               "\"sectors\": %u, "
               "\"type\": \"%s\", \"pre_emphasis\": %s, \"copy_permitted\": %s, "
               "\"four_channel\": %s, \"codec\": %s",
               i ? "," : "", t.number, t.start, msf_text(t.sectors, '.').text, t.sectors,
               t.data ? "data" : "audio", json_bool(t.pre_emphasis()),
               json_bool(t.copy_permitted()), json_bool(t.four_channel()),
               t.data ? "null" : json_string(codecs[i]).c_str());
        if (const cda_platform::track_text *track = names.track(t.number))
            text += json_field("title", track->title) + json_field("performer", track->performer) +
                    json_field("isrc", track->isrc);
        text += "}";
    }
    append(&text, "\n  ],\n  \"lead_out_sector\": %u\n}\n", disc.leadout);
    return text;
}

// The list as a table: the disc's lines, a row a track, the lead-out.
std::string text_list(const disc_contents &disc, const std::vector<std::string> &codecs,
                      const disc_ids &ids)
{
    const cda_platform::disc_text &names = disc.text;
    std::string text = disc_lines(names, ids);
    append(&text, "%5s  %7s  %8s  %7s  %-5s  %-11s  %s\n", "track", "start", "length", "sectors",
           "type", "flags", "codec");
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const disc_track &t = disc.tracks[i];
        std::string added = row_names(names.track(t.number));
        std::string flags = t.flags ? flag_words(t.flags, ',') : "-";
        append(&text,
               added.empty() ? "%5d  %7u  %8s  %7u  %-5s  %-11s  %s"
                             : "%5d  %7u  %8s  %7u  %-5s  %-11s  %-9s",
               t.number, t.start, msf_text(t.sectors, '.').text, t.sectors,
               t.data ? "data" : "audio", flags.c_str(), t.data ? "-" : codecs[i].c_str());
        text += added + "\n";
    }
    // A blank before the number even where it fills its column (100,000 sectors or more).
    append(&text, "%-8s %5u  %8s\n", "lead-out", disc.leadout, msf_text(disc.leadout, '.').text);
    return text;
}

bool list_text(char letter, bool json, std::FILE *out, std::FILE *err, std::string *error)
{
    disc_contents disc;
    if (!read_disc(letter, &disc, error))
        return false;
    // The codec as the host finds it: the track opened through the module.
    std::vector<std::string> codecs;
    for (const disc_track &t : disc.tracks) {
        std::string codec;
        if (!t.data && !track_codec(track_file_name(disc.letter, t.number), &codec, error))
            return false;
        codecs.push_back(codec);
    }
    disc_ids ids;
    disc_ids_of(disc, &ids);
    std::string note = disc_id_note(disc);
    if (!note.empty())
        print_line(err, "cda-play: " + note);
    return write_text(out, json ? json_list(disc, codecs, ids) : text_list(disc, codecs, ids),
                      error);
}

}  // namespace

int list_disc(const play_options &o, std::FILE *out, std::FILE *err)
{
    std::string error;
    return list_text(o.drive, o.json, out, err, &error) ? EXIT_OK : runtime_failure(err, error);
}

}  // namespace cda_play
