/*
 * Lists a disc's tracks as a JSON object or as a table in columns. The disc is read first, then
 * the codec of each audio track is looked up, and the text is built whole in memory before it is
 * written. A disc or codec that cannot be read therefore ends the listing before any of it is
 * written.
 */
#include "disc_list.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cd_da.h"
#include "drives.h"
#include "output_file.h"
#include "track_player.h"

namespace cda_play {

namespace {

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

__attribute__((format(printf, 2, 3))) void append(std::string *text, const char *format, ...)
{
    // One call adds at most 511 characters, as vsnprintf cuts what is longer, so the callers add
    // the list row by row.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *text += line;
}

}  // namespace

bool list_disc(char letter, bool json, std::FILE *out, std::string *error)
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
        // Data tracks get an empty entry, so that codecs[i] belongs to disc.tracks[i] in the loops
        // below.
        codecs.push_back(codec);
    }
    std::string text;
    if (json) {
        append(&text, "{\n  \"drive\": \"%c:\",\n  \"tracks\": [", disc.letter);
        for (size_t i = 0; i < disc.tracks.size(); ++i) {
            const disc_track &t = disc.tracks[i];
            // The comma comes before each entry but the first, as JSON allows none after the last.
            // The temporaries whose text is passed here live until the call has returned.
            append(&text,
                   "%s\n    {\"number\": %d, \"start_sector\": %u, \"length\": \"%s\", "
                   "\"sectors\": %u, "
                   "\"type\": \"%s\", \"codec\": %s}",
                   i ? "," : "", t.number, t.start, msf_text(t.sectors, '.').text, t.sectors,
                   t.data ? "data" : "audio", t.data ? "null" : json_string(codecs[i]).c_str());
        }
        append(&text, "\n  ],\n  \"lead_out_sector\": %u\n}\n", disc.leadout);
        return write_text(out, text, error);
    }
    // The widths must match those of the rows below. The lead-out's number ends where the start
    // column does: 8 + 1 + 5 characters against 5 + 2 + 7.
    append(&text, "%5s  %7s  %8s  %7s  %-5s  %s\n", "track", "start", "length", "sectors", "type",
           "codec");
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const disc_track &t = disc.tracks[i];
        append(&text, "%5d  %7u  %8s  %7u  %-5s  %s\n", t.number, t.start,
               msf_text(t.sectors, '.').text, t.sectors, t.data ? "data" : "audio",
               t.data ? "-" : codecs[i].c_str());
    }
    // A blank before the number even where it fills its column (100,000 sectors or more).
    append(&text, "%-8s %5u  %8s\n", "lead-out", disc.leadout, msf_text(disc.leadout, '.').text);
    return write_text(out, text, error);
}

}  // namespace cda_play
