/*
 * Builds the closing line of a play from its totals alone. end_note picks at most one reason for a
 * short play; summary_line then appends the decoder's refusals, unreadable spans, underruns and
 * written files, each only where there is something to tell.
 */
#include "summary.h"

#include "cd_da.h"
#include "module_facts.h"
#include "quoted_text.h"
#include "time_text.h"

namespace cda_play {

namespace {

std::string seconds_of(uint64_t sectors)
{
    return seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s";
}

// Why the play ended short of the track's end, where it did.
std::string end_note(const play_totals &t)
{
    const std::string guard = "the module stops reading " + seconds_of(END_GUARD_SECTORS) + " (" +
                              std::to_string(END_GUARD_SECTORS) + " sectors) before a track's end";
    uint64_t sectors = t.track_sectors, reached = t.reached_sector;
    // Tested first: a play left by a key also stops short of the end, and the module's guard is
    // not the reason then.
    if (t.left_by_key)
        return "; left at " + seconds_of(reached) + " by a key";
    // The comparison also keeps the unsigned difference from wrapping. A track of 1000 sectors
    // read up to 712 reports 288 sectors as not delivered.
    if (t.bytes > 0 && reached < sectors)
        return "; the last " + seconds_of(sectors - reached) + " (" +
               std::to_string(sectors - reached) + " sectors) not delivered: " + guard;
    // With a seek, the message names the second it started from, since the track itself may be
    // long enough to deliver something from its start.
    if (t.bytes == 0 && t.seek)
        return "; the module delivers nothing from " +
               seconds_text(static_cast<double>(t.seek_us) / 1e6) + " s on: it stops reading " +
               seconds_of(END_GUARD_SECTORS) + " before the end of the " + seconds_of(sectors) +
               " track";
    if (t.bytes == 0)
        return "; nothing delivered of this " + seconds_of(sectors) + " (" +
               std::to_string(sectors) + " sectors) track: " + guard;
    return "";
}

std::string count_of(uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

std::string summary_line(const play_totals &t)
{
    std::string note = end_note(t);
    // The note before says why.
    if (t.last_frame_cut)
        note += "; the last frame is incomplete";
    if (t.refused > 0)
        note += "; " + count_of(t.refused, " packet", " packets") + " the decoder refused, skipped";
    // The first span brings the heading and later ones a comma, so all spans share one clause.
    for (size_t i = 0; i < t.unreadable.size(); ++i)
        note += (i == 0 ? "; unreadable, silence in its place: " : ", ") + t.unreadable[i];
    if (t.underruns > 0)
        note += "; " + count_of(t.underruns, " underrun", " underruns") + " recovered";
    std::string wrote;
    // Both files set give "; wrote A and B", the WAV first; an empty path is left out.
    for (const std::string *path : {&t.wav_path, &t.raw_path})
        if (!path->empty())
            wrote += (wrote.empty() ? "; wrote " : " and ") +
                     (*path == "-" ? std::string("standard output") : *path);
    // Escaped as a whole, after the file names and paths have been joined in.
    return cda_platform::escape_controls(
        "played " + t.track_file + ": " + std::to_string(t.packets) + " packets, " +
        std::to_string(t.bytes) + " bytes, " + two_decimals(t.audio_seconds) + " s of audio" +
        note + wrote);
}

}  // namespace cda_play
