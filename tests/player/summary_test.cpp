// The line a play ends with: what was delivered and decoded, and why anything is missing.
#include <gtest/gtest.h>

#include <string>

#include "summary.h"

namespace {

// The module's end guard as the notes give it.
const std::string GUARD = "the module stops reading 3.87 s (290 sectors) before a track's end";

// The base most rows start from and then change. Its figures agree with one another: 712 sectors
// of 2352 bytes are 1674624 bytes, and at 75 sectors a second they last 9.49 s. The 288 sectors
// left over are 3.84 s, two sectors fewer than the guard's 290, because 710 is not a whole number
// of 4-sector packets and 712 is the next that is.
cda_play::play_totals whole_track()
{
    // A track of 1000 sectors, of which the module delivers 712: 178 packets of 4 sectors.
    cda_play::play_totals t;
    t.track_file = "D:\\Track02.cda";
    t.packets = 178;
    t.bytes = 712 * 2352;
    t.audio_seconds = 712 / 75.0;
    t.track_sectors = 1000;
    t.reached_sector = 712;
    return t;
}

}  // namespace

// Compares the whole line, so the order of its notes is checked with their wording: the missing
// part, the cut frame, the refusals, then the files written. Underruns come after refusals.
TEST(Summary, TheLineSaysWhatWasPlayedAndWhyAnyIsMissing)
{
    // The opening rests on the counts alone, so rows that only move reached_sector keep it
    // unchanged. Its seconds always show two decimals here, while the notes after it drop trailing
    // zeros.
    const std::string played =
        "played D:\\Track02.cda: 178 packets, 1674624 bytes, 9.49 s of audio";
    struct row {
        const char *what;
        cda_play::play_totals totals;
        std::string line;
    } rows[] = {
        {"a whole track and the end guard's note", whole_track(),
         played + "; the last 3.84 s (288 sectors) not delivered: " + GUARD},
        {"reached the track's end",
         [] {
             auto t = whole_track();
             // With reached_sector at the track's length nothing is missing, so the guard's note
             // must go. Later rows set the same to see one other note by itself.
             t.reached_sector = t.track_sectors;
             return t;
         }(),
         played},
        {"left by a key",
         [] {
             auto t = whole_track();
             t.left_by_key = true;
             // 337 / 75 is 4.493, shown as 4.49: the time of leaving comes from the position, not
             // from audio_seconds, which still gives 9.49 in the opening. The key accounts for the
             // rest of the track, so no guard note is expected.
             t.reached_sector = 337;
             return t;
         }(),
         played + "; left at 4.49 s by a key"},
        {"left by a key on a whole second",
         [] {
             auto t = whole_track();
             t.left_by_key = true;
             // 300 / 75 is exactly 4, written "4 s" and not "4.00 s".
             t.reached_sector = 300;
             return t;
         }(),
         played + "; left at 4 s by a key"},
        {"nothing delivered of a short track",
         [] {
             cda_play::play_totals t;
             t.track_file = "D:\\Track01.cda";
             // 200 sectors are fewer than the guard's 290, so no part of the track can be
             // delivered. The zeros expected in the opening come from the defaults of play_totals,
             // as no count is set.
             t.track_sectors = 200;
             return t;
         }(),
         "played D:\\Track01.cda: 0 packets, 0 bytes, 0.00 s of audio; nothing delivered of this "
         "2.67 s (200 sectors) track: " +
             GUARD},
        // The text the end-to-end seek test sees from the player.
        {"a seek past what the module delivers",
         [] {
             cda_play::play_totals t;
             t.track_file = "D:\\Track02.cda";
             t.track_sectors = 1000;
             t.seek = true;
             // 10,000,000 microseconds are 10 s, which is sector 750 and beyond the 712 delivered.
             // The line then explains the seek instead of counting missing sectors.
             t.seek_us = 10000000;
             t.reached_sector = 750;
             t.wav_path = "tail.wav";
             t.raw_path = "tail.raw";
             return t;
         }(),
         "played D:\\Track02.cda: 0 packets, 0 bytes, 0.00 s of audio; the module delivers nothing "
         "from 10 s on: it stops reading 3.87 s before the end of the 13.33 s track; wrote "
         "tail.wav "
         "and tail.raw"},
        {"a seek to a fraction past it",
         [] {
             cda_play::play_totals t;
             t.track_file = "D:\\Track02.cda";
             // 300 sectors less the guard's 290 leave 10, about 0.13 s, so a seek to 2.5 s lies
             // past them. reached_sector is not set here: the time shown has to come from seek_us.
             t.track_sectors = 300;
             t.seek = true;
             t.seek_us = 2500000;
             return t;
         }(),
         "played D:\\Track02.cda: 0 packets, 0 bytes, 0.00 s of audio; the module delivers nothing "
         "from 2.5 s on: it stops reading 3.87 s before the end of the 4 s track"},
        {"one packet refused",
         [] {
             auto t = whole_track();
             // A single refusal reads "1 packet"; the next row's two read "2 packets".
             t.refused = 1;
             return t;
         }(),
         played + "; the last 3.84 s (288 sectors) not delivered: " + GUARD +
             "; 1 packet the decoder refused, skipped"},
        {"two packets refused",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.refused = 2;
             return t;
         }(),
         played + "; 2 packets the decoder refused, skipped"},
        {"the last frame cut, then the refusals",
         [] {
             auto t = whole_track();
             t.last_frame_cut = true;
             t.refused = 3;
             t.wav_path = "t.wav";
             return t;
         }(),
         played + "; the last 3.84 s (288 sectors) not delivered: " + GUARD +
             "; the last frame is incomplete; 3 packets the decoder refused, skipped; wrote t.wav"},
        {"one underrun",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.underruns = 1;
             return t;
         }(),
         played + "; 1 underrun recovered"},
        {"underruns after refusals",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.refused = 1;
             t.underruns = 4;
             return t;
         }(),
         played + "; 1 packet the decoder refused, skipped; 4 underruns recovered"},
        {"a WAV file",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.wav_path = "out/t.wav";
             return t;
         }(),
         played + "; wrote out/t.wav"},
        {"a raw file alone",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.raw_path = "t.raw";
             return t;
         }(),
         played + "; wrote t.raw"},
        {"a WAV file to standard output",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             // A path of "-" is reported as standard output, for the WAV file here and for the raw
             // file in the next row.
             t.wav_path = "-";
             return t;
         }(),
         played + "; wrote standard output"},
        {"a raw file to standard output",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             t.wav_path = "t.wav";
             t.raw_path = "-";
             return t;
         }(),
         played + "; wrote t.wav and standard output"},
        // A terminal would act on them: ESC[2J clears the screen.
        {"control bytes in the names",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             // The hex escape ends at the bracket, so the name holds one ESC byte followed by
             // "[2J". The line must show that byte as the four characters \x1b, while the path's
             // own backslash stays single.
             t.track_file = "D:\\Tr\x1b[2Jack02.cda";
             t.wav_path = "t\r.wav";
             return t;
         }(),
         "played D:\\Tr\\x1b[2Jack02.cda: 178 packets, 1674624 bytes, 9.49 s of audio; wrote "
         "t\\r.wav"},
        {"UTF-8 in the names is kept",
         [] {
             auto t = whole_track();
             t.reached_sector = t.track_sectors;
             // Both bytes of the accented letter are above 0x7f, so escaping everything outside
             // ASCII would fail this row.
             t.track_file = "/music/caf\xc3\xa9.cda";
             return t;
         }(),
         "played /music/caf\xc3\xa9.cda: 178 packets, 1674624 bytes, 9.49 s of audio"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(cda_play::summary_line(r.totals), r.line);
    }
}
