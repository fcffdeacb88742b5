// A track's flags (the control bits of its table entry) as the field's readers read them:
// cd-info reads a sheet's FLAGS, cdrdao a table's PRE_EMPHASIS, COPY and
// FOUR_CHANNEL_AUDIO; cda-play lists the same and writes them into a rip's disc.cue. And
// the pre-emphasis they flag, undone as sox's deemph undoes it.
#include <cmath>

#include "e2e_support.h"

namespace {

using namespace e2e;

// `sectors` of a stereo sine of `hz` at half of full scale, as raw CD audio.
std::string sine_sectors(double hz, uint32_t sectors)
{
    std::string bytes;
    size_t frames = size_t{sectors} * 588;
    for (size_t i = 0; i < frames; ++i) {
        auto sample =
            static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * hz * i / 44100)));
        for (int channel = 0; channel < 2; ++channel) {
            bytes += static_cast<char>(sample & 0xff);
            bytes += static_cast<char>((sample >> 8) & 0xff);
        }
    }
    return bytes;
}

// The RMS of the left channel's 16-bit little-endian samples, a second in from the start.
double rms(const std::vector<uint8_t> &bytes)
{
    double sum = 0;
    size_t n = 0;
    for (size_t at = 44100 * 4; at + 4 <= bytes.size(); at += 4, ++n) {
        auto sample = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
        sum += static_cast<double>(sample) * sample;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// "PRE DCP 4CH" from a JSON row of --list --json.
std::string listed_flags(const std::string &row)
{
    std::string words;
    for (auto [key, word] : {std::pair{"\"pre_emphasis\": true", "PRE"},
                             {"\"copy_permitted\": true", "DCP"},
                             {"\"four_channel\": true", "4CH"}})
        if (row.find(key) != std::string::npos)
            words += (words.empty() ? "" : " ") + std::string(word);
    return words;
}

// Each track's flags as cda-play --list --json gives them, a track a line.
std::string flags_of(const std::string &dir, const std::string &image)
{
    play_result r = run_play(dir, {"--list", "--json", image});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string all;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("{\"number\": ") != std::string::npos)
            all += listed_flags(line) + "\n";
    return all;
}

// Three tracks of silence with the flags of each case, as a sheet and as a table: cd-info
// and cdrdao show-toc read them, cda-play lists them alike, and its rip writes them back.
TEST(Flags, SheetsAndTablesAsCdInfoAndCdrdaoReadThem)
{
    int status;
    command_output("command -v cd-info >/dev/null && command -v cdrdao >/dev/null", &status);
    ASSERT_EQ(status, 0) << "cd-info or cdrdao is missing: install Debian's libcdio-utils and "
                            "cdrdao (scripts/install-deps.sh core testdata)";
    std::string dir = work_dir();
    ASSERT_TRUE(write_file(dir + "/disc.bin", std::string(3 * 400 * 2352, '\0')));
    struct flag_case {
        const char *sheet_flags, *table_flags;  // a line each, "" for none
        const char *listed;  // as cda-play lists them
        const char *cd_info;  // cd-info's "Copy? Channels Premphasis?" columns
        const char *cdrdao;  // show-toc's three lines, joined by ", "
    };
    // clang-format off
    const flag_case tracks[] = {
        {"FLAGS PRE", "PRE_EMPHASIS", "PRE", "no 2 yes", "COPY NOT PERMITTED, PRE-EMPHASIS, TWO CHANNEL AUDIO"},
        {"FLAGS DCP 4CH", "COPY\nFOUR_CHANNEL_AUDIO", "DCP 4CH", "yes 4 no", "COPY PERMITTED, NO PRE-EMPHASIS, FOUR CHANNEL AUDIO"},
        {"", "", "", "no 2 no", "COPY NOT PERMITTED, NO PRE-EMPHASIS, TWO CHANNEL AUDIO"},
    };
    // clang-format on
    std::string sheet = "FILE \"disc.bin\" BINARY\n", table = "CD_DA\n", listed, cd_info, cdrdao;
    for (int i = 0; i < 3; ++i) {
        char head[64];
        std::snprintf(head, sizeof head, "  TRACK %02d AUDIO\n", i + 1);
        sheet += head + std::string(*tracks[i].sheet_flags ? "    " : "") + tracks[i].sheet_flags +
                 (*tracks[i].sheet_flags ? "\n" : "");
        sheet += std::string("    INDEX 01 ") +
                 (i == 0   ? "00:00:00"
                  : i == 1 ? "00:05:25"
                           : "00:10:50") +
                 "\n";  // 400 sectors a track
        table += "TRACK AUDIO\n" + std::string(tracks[i].table_flags) +
                 (*tracks[i].table_flags ? "\n" : "") + "FILE \"disc.bin\" " +
                 std::to_string(i * 400 * 588) + " 400*588\n";
        listed += std::string(tracks[i].listed) + "\n";
        cd_info += std::to_string(i + 1) + " " + tracks[i].cd_info + "\n";
        cdrdao += std::string(tracks[i].cdrdao) + "\n";
    }
    // cdrdao takes a length in samples as a number alone.
    for (size_t at; (at = table.find("400*588")) != std::string::npos;)
        table.replace(at, 7, std::to_string(400 * 588));
    ASSERT_TRUE(write_file(dir + "/disc.cue", sheet));
    ASSERT_TRUE(write_file(dir + "/disc.toc", table));

    std::string info = command_output(
        "cd " + quote(dir) +
            " && cd-info --no-header --no-cddb --no-device-info --cue-file disc.cue "
            "2>&1 | awk '$2 ~ /^[0-9][0-9]:/ && $4 == \"audio\" { print $1 + 0, $6, $7, $8 }'",
        &status);
    EXPECT_EQ(info, cd_info) << sheet;
    std::string shown = command_output(
        "cd " + quote(dir) +
            " && cdrdao show-toc disc.toc 2>&1 | awk '/^TRACK/ { if (n) print line; "
            "n++; line = \"\"; next } /PERMITTED|EMPHASIS|CHANNEL/ { sub(/^ +/, \"\"); line = line "
            "(line == \"\" ? \"\" : \", \") $0 } END { print line }'",
        &status);
    EXPECT_EQ(shown, cdrdao) << table;

    EXPECT_EQ(flags_of(dir, "disc.cue"), listed);
    EXPECT_EQ(flags_of(dir, "disc.toc"), listed);
    play_result text = run_play(dir, {"--list", "disc.cue"});
    EXPECT_NE(text.out.find("    2      400  00:05.25      400  audio  DCP,4CH      cda_audio\n"),
              std::string::npos)
        << text.out;

    // The rip's sheet gives the same flags back, as FLAGS lines.
    play_result rip = run_play(dir, {"--rip-all", "rips", "disc.toc"});
    ASSERT_EQ(rip.status, 0) << rip.err;
    std::string written = text_of(dir + "/rips/disc.cue");
    EXPECT_NE(written.find("  TRACK 01 AUDIO\n    FLAGS PRE\n"), std::string::npos) << written;
    EXPECT_NE(written.find("  TRACK 02 AUDIO\n    FLAGS DCP 4CH\n"), std::string::npos) << written;
    EXPECT_EQ(flags_of(dir, "rips/disc.cue"), listed);

    // With --deemphasis the files hold de-emphasised samples: neither the sheet nor the FLAC
    // comments flag them so any more; the other flags stay.
    rip = run_play(dir, {"--rip-all", "flac", "--flac", "disc.toc"});
    ASSERT_EQ(rip.status, 0) << rip.err;
    play_result filtered =
        run_play(dir, {"--rip-all", "filtered", "--flac", "--deemphasis", "disc.toc"});
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    written = text_of(dir + "/filtered/disc.cue");
    EXPECT_EQ(written.find("FLAGS PRE"), std::string::npos) << written;
    EXPECT_NE(written.find("  TRACK 02 AUDIO\n    FLAGS DCP 4CH\n"), std::string::npos) << written;
    auto emphasis_tag = [&](const std::string &file) {
        return command_output("metaflac --show-tag=PRE_EMPHASIS " + quote(dir + "/" + file),
                              &status);
    };
    EXPECT_EQ(emphasis_tag("flac/track01.flac"), "PRE_EMPHASIS=1\n");
    EXPECT_EQ(emphasis_tag("filtered/track01.flac"), "");
}

// A pre-emphasised tone through the filter, at each frequency the standard's curve bends
// through: its gain within 0.3 dB of sox's deemph on the same samples.
TEST(Deemphasis, GainsAsSoxDeemphGivesThem)
{
    int status;
    command_output("command -v sox >/dev/null", &status);
    ASSERT_EQ(status, 0)
        << "sox is missing: install Debian's sox (scripts/install-deps.sh testdata)";
    std::string dir = work_dir();
    for (double hz : {100.0, 1000.0, 5000.0, 10000.0, 16000.0}) {
        SCOPED_TRACE(hz);
        ASSERT_TRUE(write_file(dir + "/tone.bin", sine_sectors(hz, 600)));
        ASSERT_TRUE(write_file(dir + "/tone.cue", "FILE \"tone.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                                  "    FLAGS PRE\n    INDEX 01 00:00:00\n"));
        auto drive = std::vector<std::string>{"--drive", "D=tone.cue"};
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), drive.begin(), drive.end());
            args.push_back("D:\\Track01.cda");
            return run_play(dir, args);
        };
        // Written, the disc's samples as they are; with --deemphasis, filtered.
        play_result plain = with({"--out", "plain.wav"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        play_result filtered = with({"--deemphasis", "--out", "filtered.wav"});
        ASSERT_EQ(filtered.status, 0) << filtered.err;
        std::vector<uint8_t> disc = read_wav(dir + "/plain.wav").data;
        ASSERT_TRUE(same_bytes(disc, read_file(dir + "/tone.bin", 0, disc.size())));
        command_output("cd " + quote(dir) +
                           " && sox plain.wav -t raw -e signed -b 16 sox.raw deemph 2>&1",
                       &status);
        ASSERT_EQ(status, 0);
        double in = rms(disc);
        double ours = 20 * std::log10(rms(read_wav(dir + "/filtered.wav").data) / in);
        double sox = 20 * std::log10(rms(read_file(dir + "/sox.raw")) / in);
        std::printf("de-emphasis at %5.0f Hz: cda-play %6.2f dB, sox %6.2f dB\n", hz, ours, sox);
        EXPECT_NEAR(ours, sox, 0.3);
    }
}

// Never a DTS track, flagged or not: its samples are the decoder's, not the disc's. The
// fixture's track 7 is DTS; the same sheet with FLAGS PRE on it.
TEST(Deemphasis, NeverADtsTrack)
{
    std::string dir = work_dir();
    std::string sheet = text_of(image_path("disc.cue"));
    size_t at = sheet.find("TRACK 07 AUDIO\n");
    ASSERT_NE(at, std::string::npos) << sheet;
    sheet.insert(at + 15, "    FLAGS PRE\n");
    size_t file = sheet.find("\"disc.bin\"");
    ASSERT_NE(file, std::string::npos);
    sheet.replace(file, 10,
                  quote(image_path("disc.bin"))
                      .replace(0, 1, "\"")
                      .replace(quote(image_path("disc.bin")).size() - 1, 1, "\""));
    ASSERT_TRUE(write_file(dir + "/flagged.cue", sheet));
    play_result as_is =
        run_play(dir, {"--drive", "D=flagged.cue", "--out", "a.wav", "D:\\Track07.cda"});
    ASSERT_EQ(as_is.status, 0) << as_is.err;
    play_result asked = run_play(
        dir, {"--drive", "D=flagged.cue", "--deemphasis", "--out", "b.wav", "D:\\Track07.cda"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_TRUE(same_bytes(read_file(dir + "/a.wav"), read_file(dir + "/b.wav")));
    EXPECT_NE(flags_of(dir, "flagged.cue").find("PRE"), std::string::npos);
}

}  // namespace
