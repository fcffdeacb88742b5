/*
 * Builds the text of a rip's log in memory and leaves writing it to the caller. A header gives the
 * drive and the disc's IDs, track_line() then turns each track_log into one line, and the summary
 * with the status ends the text.
 */
#include "rip_log.h"

#include <cstdio>

#include "disc_id.h"
#include "quoted_text.h"

namespace cda_play {

namespace {

std::string hex8(uint32_t value)
{
    // Zero-padded to eight digits, so 0x1A2B gives "00001A2B".
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string track_line(const track_log &t)
{
    char number[8];
    std::snprintf(number, sizeof number, "%02d", t.number);
    std::string line = std::string("track ") + number;
    if (t.read) {
        // Both counts are unsigned: delivered must not exceed sectors, or the difference wraps
        // round.
        line += "  sectors " + std::to_string(t.delivered) + " delivered, " +
                std::to_string(t.sectors - t.delivered) + " not delivered";
        if (t.tested)
            line += "  test CRC32 " + hex8(t.test_crc);
        line += "  CRC32 " + hex8(t.crc);
    } else {
        // Without a read there is no CRC to show, so the whole track counts as not delivered.
        line += "  sectors 0 delivered, " + std::to_string(t.sectors) + " not delivered";
    }
    line += "  retries " + std::to_string(t.retries);
    if (!t.reread.empty()) {
        line += " (read again: packets at";
        for (size_t i = 0; i < t.reread.size(); i++)
            line += (i ? ", " : " ") + std::string("sector ") + std::to_string(t.reread[i]);
        line += ")";
    }
    line += "  unreadable";
    if (t.unreadable.empty())
        line += " none";
    // Each span is its first sector and its length: four sectors from 300 on give "300+4".
    for (size_t i = 0; i < t.unreadable.size(); i++)
        line += (i ? ", " : " ") + std::to_string(t.unreadable[i].first) + "+" +
                std::to_string(t.unreadable[i].second);
    line += "  " + t.file;
    if (!t.failure.empty())
        line += "  FAILED: " + t.failure;
    // Escaped before the newline is added, so the line's own end stays a real one.
    return cda_platform::escape_controls(line) + "\n";
}

}  // namespace

std::string rip_log_text(const disc_contents &disc, const std::string &drive,
                         const std::vector<track_log> &tracks, const std::string &summary,
                         const std::string &status)
{
    std::string text = "cda-play rip log\n";
    text += "drive:       " + cda_platform::escape_controls(drive) + "\n";
    disc_ids ids;
    disc_ids_of(disc, &ids);
    // An empty freedb ID leaves out both ID lines, the musicbrainz one too.
    if (!ids.freedb.empty()) {
        if (!ids.musicbrainz.empty())
            text += "musicbrainz: " + ids.musicbrainz + "\n";
        text += "freedb:      " + ids.freedb + "\n";
    }
    text += "CRC32 is zlib's CRC-32 of each track's delivered bytes\n\n";
    for (const track_log &t : tracks)
        text += track_line(t);
    text += "\n" + cda_platform::escape_controls(summary) + "; status " + status + "\n";
    return text;
}

}  // namespace cda_play
