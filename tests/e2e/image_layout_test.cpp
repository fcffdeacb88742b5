// Disc images of every layout the device layer reads, and the defects it refuses: a row a
// layout, each checked through the platform layer (the table of contents and every
// sector), through cda-play (exit status, message, the bytes of each track, nothing left
// behind on failure) and, for the layouts libcdio reads, against cd-paranoia. The sources
// come from make_layouts.sh: a (10 s) and b (5.01 s, not whole sectors).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cdda_read.h"
#include "device_layer.h"
#include "e2e_support.h"

namespace {

using namespace e2e;

// A frame is one 16-bit sample for each of two channels, 4 bytes in all, so a sector holds 588 * 4
// = 2352 bytes.
constexpr uint64_t FRAMES = 588;  // a sector's
// 441000 / 588 is exactly 750, so whatever follows the whole of a on a disc starts at sector 750
// with no padding between.
constexpr uint64_t A_FRAMES = 441000;
constexpr uint64_t B_FRAMES = 220941;
// 220941 frames are 375.75 sectors; 147 more make 221088 = 376 * 588. Rows that end with b add
// this much silence to reach a sector boundary.
constexpr uint64_t B_PAD = 147;  // to the end of b's last sector
// As a piece's length, everything from its first frame to the end of the source. It has to be
// compared for before any arithmetic, because adding to it or multiplying it wraps around.
constexpr uint64_t REST = ~uint64_t{0};

std::string layout_path(const std::string &name)
{
    return std::string(CDA_E2E_LAYOUTS) + "/" + name;
}

// Frames of a source ('a', 'b') or of silence ('0').
struct piece {
    char source;
    // Counted in frames from the start of the source; has no effect for silence.
    uint64_t first;
    uint64_t frames;
};

// The start is the sector of the track's INDEX 01, counted from 0 at the beginning of the disc,
// with gaps before it included. For gaps.cue, 375 sectors of track 1, 75 of POSTGAP and 150 of
// PREGAP put track 2 at 600.
struct expected_track {
    int number;
    uint32_t start;
};

// A row states the same disc twice: as the sheet the readers parse, and as the pieces and track
// starts they must arrive at. The pieces have to add up to whole sectors and the tracks must be in
// ascending order, since a track's end is taken from the next one's start.
struct layout_case {
    const char *name;
    const char *sheet_name;
    const char *sheet;  // written into the sources' folder; null: the file is there already
    std::vector<piece> disc;
    std::vector<expected_track> tracks;
    std::vector<int> missing;  // numbers between that the disc has no track for
    // Where libcdio reads this layout right, cd-paranoia's options for the cross-check:
    // "-c" takes the samples as little-endian, "" lets it find the byte order from the data.
    const char *paranoia;
};

// Builds the expected disc straight from the headerless sources, without any of the readers under
// test, by appending the pieces in order.
std::vector<uint8_t> disc_bytes(const std::vector<piece> &pieces)
{
    // Read once, on the first call, and kept for all later rows; the sources must therefore exist
    // by then and not change during the run.
    static const std::vector<uint8_t> a = read_file(layout_path("a.pcm")),
                                      b = read_file(layout_path("b.pcm"));
    std::vector<uint8_t> out;
    for (const piece &p : pieces) {
        if (p.source == '0') {
            // Growing the vector fills the new bytes with zeros, which is digital silence.
            out.resize(out.size() + p.frames * 4);
            continue;
        }
        const std::vector<uint8_t> &src = p.source == 'a' ? a : b;
        // Offsets turn from frames into bytes here. In wave.toc the second piece of a starts at
        // byte 200000 * 4 = 800000 and, being REST, ends with the source at 1764000, which gives
        // 241000 frames.
        uint64_t end = p.frames == REST ? src.size() : (p.first + p.frames) * 4;
        out.insert(out.end(), src.begin() + static_cast<long>(p.first * 4),
                   src.begin() + static_cast<long>(end));
    }
    return out;
}

// clang-format off
const layout_case LAYOUTS[] = {
    {"cue: the FILE line is the data, not the .bin named like the sheet", "My Album.cue",
     "FILE \"My Album (2001).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, nullptr},
    {"cue: one BINARY file named like the sheet", "a.cue",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, "-c"},
    {"cue: track numbers as written", "gap.cue",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {3, 375}}, {2}, nullptr},
    {"cue: MOTOROLA, big-endian samples", "motorola.cue",
     "FILE \"a.be\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, nullptr},
    {"cue: a BINARY and a WAVE file, the last sector filled with silence", "two-files.cue",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.wav\" WAVE\nTRACK 02 AUDIO\n"
     "INDEX 01 00:00:00\n",
     {{'a', 0, REST}, {'b', 0, REST}, {'0', 0, B_PAD}}, {{1, 0}, {2, 750}}, {}, nullptr},
    {"cue: FLAC and AIFF files, a track each", "flac-aiff.cue",
     "FILE \"a.flac\" FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.aiff\" AIFF\nTRACK 02 AUDIO\n"
     "INDEX 01 00:00:00\n",
     {{'a', 0, REST}, {'b', 0, REST}, {'0', 0, B_PAD}}, {{1, 0}, {2, 750}}, {}, nullptr},
    {"cue: a FLAC file under the type WAVE, as rippers write it", "flac-as-wave.cue",
     "FILE \"b.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {{'b', 0, REST}, {'0', 0, B_PAD}}, {{1, 0}}, {},
     nullptr},
    {"cue: one whole-disc WAVE file", "whole-disc-wave.cue",
     "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, nullptr},
    {"cue: PREGAP and POSTGAP as silence", "gaps.cue",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:01:00\nTRACK 02 AUDIO\n"
     "PREGAP 00:02:00\nINDEX 01 00:05:00\n",
     {{'a', 0, 375 * FRAMES}, {'0', 0, 225 * FRAMES}, {'a', 375 * FRAMES, REST}}, {{1, 0}, {2, 600}}, {}, nullptr},
    {"cue: the gap at the end of one file, INDEX 01 in the next", "appended-gap.cue",
     "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:08:00\n"
     "FILE \"b.wav\" WAVE\nINDEX 01 00:00:00\n",
     {{'a', 0, REST}, {'b', 0, REST}, {'0', 0, B_PAD}}, {{1, 0}, {2, 750}}, {}, nullptr},
    {"toc: raw audio, big-endian", "be.toc",
     "CD_DA\n// raw files are big-endian\nTRACK AUDIO\nFILE \"a.be\" 0 00:05:00\nTRACK AUDIO\nAUDIOFILE \"a.be\" 00:05:00 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, ""},
    {"toc: raw little-endian audio with SWAP", "swap.toc",
     "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" SWAP 0 00:05:00\nTRACK AUDIO\nFILE \"a.bin\" SWAP 00:05:00\n",
     {{'a', 0, REST}}, {{1, 0}, {2, 375}}, {}, nullptr},
    {"toc: WAVE files, pieces given in samples, each track filled to a whole sector", "wave.toc",
     "CD_DA\nCD_TEXT { LANGUAGE_MAP { 0 : EN } }\nTRACK AUDIO\nNO COPY\nFILE \"a.wav\" 0 200000\n"
     "TRACK AUDIO\nFILE \"a.wav\" 200000\nTRACK AUDIO\nFILE \"b.wav\" 0\n",
     {{'a', 0, 200000}, {'0', 0, 508}, {'a', 200000, REST}, {'0', 0, 80}, {'b', 0, REST}, {'0', 0, B_PAD}},
     {{1, 0}, {2, 341}, {3, 751}}, {}, nullptr},
    {"toc: PREGAP and START", "start.toc",
     "CD_DA\nTRACK AUDIO\nFILE \"a.be\" 0 00:05:00\nTRACK AUDIO\nPREGAP 00:02:00\nFILE \"a.be\" 00:05:00 00:04:00\n"
     "TRACK AUDIO\nFILE \"b.wav\" 0\nSTART 00:01:00\n",
     {{'a', 0, 375 * FRAMES}, {'0', 0, 150 * FRAMES}, {'a', 375 * FRAMES, 300 * FRAMES}, {'b', 0, REST},
      {'0', 0, B_PAD}},
     {{1, 0}, {2, 525}, {3, 900}}, {}, nullptr},
    {"nrg: a Nero image from cda-mkdisc", "nrg.nrg", nullptr, {{'a', 0, REST}, {'b', 0, REST}, {'0', 0, B_PAD}},
     {{1, 0}, {2, 750}}, {}, "-c"},
};
// clang-format on

std::string write_sheet(const layout_case &c)
{
    std::string path = layout_path(c.sheet_name);
    // A row without a sheet, such as the Nero image, names a file that must not be overwritten.
    if (c.sheet) {
        // Binary mode keeps the line ends exactly as the row gives them. The stream closes at the
        // end of this block, so the sheet is complete on disk before the path is returned.
        std::ofstream out(path, std::ios::binary);
        out << c.sheet;
    }
    return path;
}

// Every row goes through the same steps: write the sheet, build the expected bytes, then compare
// them with what each reader delivers. All comparisons use the one vector, so a disagreement
// points at the reader and not at a second set of expectations.
TEST(ImageLayout, EveryLayoutReadsAsWritten)
{
    std::string dir = work_dir();
    for (const layout_case &c : LAYOUTS) {
        SCOPED_TRACE(c.name);
        std::string sheet = write_sheet(c);
        std::vector<uint8_t> disc = disc_bytes(c.disc);
        // Catches a row whose padding is miscounted before the division below would round the
        // lead-out down.
        ASSERT_EQ(disc.size() % SECTOR_BYTES, 0u);
        // For wave.toc, 200000 + 508 frames are 341 sectors, 241000 + 80 are 410 and padded b is
        // 376, so the lead-out is 1127.
        auto leadout = static_cast<uint32_t>(disc.size() / SECTOR_BYTES);
        // A track runs to the start of the next listed one, so the next track's gap counts as its
        // tail. In gap.cue track 1 ends at 375, where track 3 starts, although there is no track
        // 2.
        auto track_end = [&](size_t i) {
            return i + 1 < c.tracks.size() ? c.tracks[i + 1].start : leadout;
        };

        // The platform layer: the table and every sector of the disc.
        std::string error;
        std::shared_ptr<cda_platform::cd_drive> drive = cda_platform::open_drive(sheet, &error);
        ASSERT_TRUE(drive) << error;
        CDROM_TOC toc;
        ASSERT_TRUE(drive->read_toc(&toc));
        EXPECT_EQ(toc.FirstTrack, c.tracks.front().number);
        EXPECT_EQ(toc.LastTrack, c.tracks.back().number);
        // Entries are indexed by distance from the first track number, not by position in the row:
        // track 3 of gap.cue is looked up at index 2, leaving index 1 to the absent track 2.
        for (const expected_track &t : c.tracks)
            EXPECT_EQ(cda_platform::toc_entry_lba(toc.TrackData[t.number - toc.FirstTrack]),
                      t.start)
                << t.number;
        // The lead-out's entry comes directly after the last track's.
        EXPECT_EQ(cda_platform::toc_entry_lba(toc.TrackData[toc.LastTrack - toc.FirstTrack + 1]),
                  leadout);
        std::vector<uint8_t> read(disc.size());
        // A single request spans the whole disc, across track boundaries, gaps and changes of
        // source file. The returned byte count is checked apart from the contents, so a short read
        // shows as such.
        EXPECT_EQ(
            drive->read_raw(cda_test::cdda_read(0, leadout, static_cast<uint32_t>(read.size())),
                            read.data()),
            int64_t(disc.size()));
        EXPECT_TRUE(same_bytes(disc, read));

        // cda-play: each track up to where the module stops; no track where the sheet has none.
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            const expected_track &t = c.tracks[i];
            SCOPED_TRACE("track " + std::to_string(t.number));
            auto r = run_play(
                dir, {"--drive", "D=" + sheet, "--raw", dir + "/track.raw", track_path(t.number)});
            ASSERT_EQ(r.status, 0) << r.err;
            // May be less than the track's full length, since it counts only what the module hands
            // out; the cd-paranoia comparison further down takes the whole track.
            uint32_t sectors = delivered_sectors(track_end(i) - t.start);
            // Without this, a track with nothing delivered would match an empty output file.
            EXPECT_GT(sectors, 0u);
            auto got = read_file(dir + "/track.raw");
            EXPECT_TRUE(same_bytes(disc.data() + uint64_t{t.start} * SECTOR_BYTES,
                                   uint64_t{sectors} * SECTOR_BYTES, got.data(), got.size()));
            // An empty string still runs the cross-check; only null skips it. -r asks for
            // headerless samples and -Z turns off the paranoia checks, leaving a plain read.
            if (c.paranoia) {
                // From the image's folder: libcdio finds a cdrdao table's files from the current
                // one.
                std::string cmd = "cd " + quote(CDA_E2E_LAYOUTS) + " && cd-paranoia -q " +
                                  c.paranoia + " -r -Z -d " + quote(c.sheet_name) + " " +
                                  std::to_string(t.number) + " " + quote(dir + "/paranoia.raw") +
                                  " >/dev/null 2>&1";
                // Must stop the test on failure: otherwise the comparison could read the file an
                // earlier track left at the same path.
                ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
                auto paranoia = read_file(dir + "/paranoia.raw");
                EXPECT_TRUE(same_bytes(disc.data() + uint64_t{t.start} * SECTOR_BYTES,
                                       uint64_t{track_end(i) - t.start} * SECTOR_BYTES,
                                       paranoia.data(), paranoia.size()))
                    << "cd-paranoia read other bytes";
            }
        }
        // Asking for a number the disc skips has to fail with a message naming that track, not
        // play a neighbour.
        for (int n : c.missing) {
            auto r = run_play(
                dir, {"--drive", "D=" + sheet, "--raw", dir + "/track.raw", track_path(n)});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("has no audio track file '" + track_path(n) + "'"),
                      std::string::npos)
                << r.err;
        }
        // Both names are reused by the next row, so they are cleared here. Rows without a
        // cd-paranoia check have no second file, and the failed removal is ignored.
        std::remove((dir + "/track.raw").c_str());
        std::remove((dir + "/paranoia.raw").c_str());
    }
}

// The defects of the sound files themselves, and a reason that must reach the terminal
// escaped; the readers' own refusals are rows of tests/platform/bin_cue_drive_test.cpp and
// cdrdao_drive_test.cpp.
struct refusal_case {
    const char *name;
    const char *sheet_name;
    const char *sheet;
    // A part of the message, not all of it; it is looked for both in the platform layer's error
    // and in cda-play's stderr.
    const char *reason;
};

// clang-format off
const refusal_case REFUSALS[] = {
    {"cue: 24-bit WAVE", "r24.cue", "FILE \"a24.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "line 1: '" CDA_E2E_LAYOUTS "/a24.wav' holds 24-bit 44100 Hz stereo audio; only 16-bit 44100 Hz stereo PCM is read"},
    {"cue: 48 kHz FLAC", "r48.cue", "FILE \"a48k.flac\" FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "holds 16-bit 48000 Hz stereo audio"},
    {"cue: mono WAVE", "rmono.cue", "FILE \"mono.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "holds 16-bit 44100 Hz mono audio"},
    {"cue: a raw file given as WAVE", "rraw.cue", "FILE \"a.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "line 1: cannot read '" CDA_E2E_LAYOUTS "/a.bin' as WAVE, AIFF or FLAC"},
    {"cue: an index past the end of its file", "rend.cue",
     "FILE \"b.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:06:00\n",
     "line 5: INDEX 01 00:06:00 lies past the end of 'b.wav' (00:05:01)"},
    {"toc: a 24-bit WAVE file", "r24.toc", "CD_DA\nTRACK AUDIO\nFILE \"a24.wav\" 0\n", "line 3: '"},
    {"toc: an escape sequence that would clear the screen", "resc.toc", "CD_DA\n\x1b[2J\r\n",
     "line 2: '\\x1b[2J' (not a statement of a cdrdao table)"},
};
// clang-format on

TEST(ImageLayout, DefectsAreRefusedWithTheReason)
{
    // All rows share this folder, while their sheets go to the sources' folder. That keeps it
    // empty, so any file found in it later was left by cda-play.
    std::string dir = work_dir();
    for (const refusal_case &c : REFUSALS) {
        SCOPED_TRACE(c.name);
        std::string sheet = layout_path(c.sheet_name);
        {
            std::ofstream out(sheet, std::ios::binary);
            out << c.sheet;
        }
        std::string error;
        EXPECT_FALSE(cda_platform::open_drive(sheet, &error));
        // For resc.toc the text looked for holds a printable backslash, x, 1 and b, so a message
        // carrying the raw escape byte does not match.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        auto r =
            run_play(dir, {"--drive", "D=" + sheet, "--out", dir + "/track.wav", track_path(1)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cda-play: cannot open disc image or device '" + sheet +
                             "': " + error.substr(error.find("': ") + 3) + "\n");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // A refused image must not leave even an empty track.wav behind.
        EXPECT_TRUE(files_in(dir).empty());
    }
}

// What the reader found worth telling of a sheet that opened reaches cda-play's stderr, one
// line each, and the rip goes on: libcdio's p1.cue names BOING.BIN, which is absent, and
// reads the .bin named like the sheet.
TEST(ImageLayout, TheReadersNotesReachTheTerminal)
{
    std::string dir = work_dir();
    // Gives the fallback real audio to find. Overwriting lets the test run again when an
    // interrupted run left the copy in place.
    std::filesystem::copy_file(layout_path("a.bin"), layout_path("p1.bin"),
                               std::filesystem::copy_options::overwrite_existing);
    std::string sheet = layout_path("p1.cue");
    {
        std::ofstream out(sheet, std::ios::binary);
        out << "FILE \"BOING.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    }
    auto r = run_play(dir, {"--drive", "D=" + sheet, "--info", track_path(1)});
    EXPECT_EQ(r.status, 0) << r.err;
    // Position 0 means the note has to be the first thing on stderr; other output may follow it.
    EXPECT_EQ(r.err.find("cda-play: '" + sheet + "' line 1: FILE 'BOING.BIN' is not there; read '" +
                         layout_path("p1.bin") + "', the .bin named like the sheet\n"),
              0u)
        << r.err;
    // The folder is shared with the other tests, so the copy and the sheet are taken out again.
    // The checks above are EXPECTs, which do not return on failure, so this is still reached.
    std::remove(layout_path("p1.bin").c_str());
    std::remove(sheet.c_str());
}

}  // namespace
