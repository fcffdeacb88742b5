/*
 * Prints a disc's table of contents to a stream, as JSON or as aligned columns. list_disc() reads
 * the contents, gets the codec of every audio track, and starts printing only once it has them
 * all. A failure up to that point returns false with nothing written to out.
 */
#include "disc_list.h"

#include <cstdint>
#include <vector>

#include "drives.h"
#include "track_player.h"

namespace cda_play {

namespace {

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    // The unsigned type matters: where plain char is signed, a UTF-8 byte such as 0xC3 would be
    // negative and take the control-character branch. Bytes from 0x80 up pass through unchanged.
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

// mm:ss.ff of a count of sectors, ff in frames of 1/75 s.
std::string msf_text(uint32_t sectors)
{
    // A minute is 75 x 60 = 4500 sectors. 10000 sectors give 2 minutes, 133 % 60 = 13 seconds and
    // 25 frames: "02:13.25".
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u.%02u", sectors / 4500, sectors / 75 % 60,
                  sectors % 75);
    return text;
}

}  // namespace

bool list_disc(char letter, bool json, std::FILE *out, std::string *error)
{
    disc_contents disc;
    if (!read_disc(letter, &disc, error))
        return false;
    // The codec as the host finds it: the track opened through the module.
    std::vector<std::string> codecs;
    // A data track gets an empty entry, which keeps codecs[i] in step with disc.tracks[i] in the
    // loops below.
    for (const disc_track &t : disc.tracks) {
        std::string codec;
        if (!t.data && !track_codec(track_file_name(disc.letter, t.number), &codec, error))
            return false;
        codecs.push_back(codec);
    }
    if (json) {
        std::fprintf(out, "{\n  \"drive\": \"%c:\",\n  \"tracks\": [", disc.letter);
        for (size_t i = 0; i < disc.tracks.size(); ++i) {
            const disc_track &t = disc.tracks[i];
            // The comma leads each entry but the first, so none trails the last. The temporary
            // strings live until the call returns, which keeps their c_str() valid.
            std::fprintf(out,
                         "%s\n    {\"number\": %d, \"start_sector\": %u, \"length\": \"%s\", "
                         "\"sectors\": %u, "
                         "\"type\": \"%s\", \"codec\": %s}",
                         i ? "," : "", t.number, t.start, msf_text(t.sectors).c_str(), t.sectors,
                         t.data ? "data" : "audio",
                         t.data ? "null" : json_string(codecs[i]).c_str());
        }
        std::fprintf(out, "\n  ],\n  \"lead_out_sector\": %u\n}\n", disc.leadout);
        return true;
    }
    std::fprintf(out, "%5s  %7s  %8s  %7s  %-5s  %s\n", "track", "start", "length", "sectors",
                 "type", "codec");
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const disc_track &t = disc.tracks[i];
        std::fprintf(out, "%5d  %7u  %8s  %7u  %-5s  %s\n", t.number, t.start,
                     msf_text(t.sectors).c_str(), t.sectors, t.data ? "data" : "audio",
                     t.data ? "-" : codecs[i].c_str());
    }
    std::fprintf(out, "%-8s%6u  %8s\n", "lead-out", disc.leadout, msf_text(disc.leadout).c_str());
    return true;
}

}  // namespace cda_play
