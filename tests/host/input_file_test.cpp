// Opening an input file: probing, the demuxer's header, reading, seeking and closing.
#include <iterator>

#include "fake_format.h"
#include "host_fixture.h"

namespace {

using HostInputFile = HostTest;

// Sets what one or more fake_format descriptors will answer, opens a path through
// av_open_input_file, and compares what the library returned with what the callbacks recorded. A
// format reaches the library either by registration, where probing or the file extension chooses
// it, or as an argument, which skips probing. A context that opened has to be closed within the
// test, because the fixture compares the live allocations at the end with those at the start. The
// fakes are locals and must outlive the context whose iformat points at them.
TEST_F(HostInputFile, ProbingPicksTheHighestScoreAbove25)
{
    struct Case {
        const char *name;
        int scores[3];
        int chosen;  // -1: none
    };
    // clang-format off
    constexpr Case cases[] = {
        {"highest wins", {30, 80, 60}, 1},
        {"first of equals", {60, 60, 26}, 0},
        {"25 is not enough", {25, 25, 0}, -1},
        {"26 is", {0, 26, 25}, 1},
    };
    // clang-format on
    std::string path = scratch_file("probe", counting_bytes(600));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The descriptors of the round before were locals of the loop body and are gone, so the
        // library's list must be emptied before new ones are linked in.
        host_reset_registrations();
        fake_format formats[] = {{0, "f0"}, {1, "f1"}, {2, "f2"}};
        for (int i = 0; i < 3; ++i) {
            formats[i].score = c.scores[i];
            av_register_input_format(&formats[i].desc);
        }
        // Not null going in, so that the null check after a failed open shows the library cleared
        // it.
        AVFormatContext *ic = reinterpret_cast<AVFormatContext *>(1);
        int err = av_open_input_file(&ic, path.c_str(), nullptr, 0, nullptr);
        if (c.chosen < 0) {
            EXPECT_EQ(err, AVERROR_UNKNOWN);
            EXPECT_EQ(ic, nullptr);
            continue;
        }
        ASSERT_EQ(err, 0);
        EXPECT_EQ(ic->iformat, &formats[c.chosen].desc);
        for (auto &f : formats) {
            EXPECT_EQ(f.probe_sizes, std::vector<int>{600});  // the whole short file
            EXPECT_TRUE(f.probe_padding_patterned);
            // All three are probed, but only the winner's read_header may run: in "highest wins"
            // the counts are 0, 1, 0.
            EXPECT_EQ(f.headers, &f == &formats[c.chosen] ? 1 : 0);
        }
        av_close_input_file(ic);
    }
}

TEST_F(HostInputFile, ProbingDoublesTheReadUntilAFormatIsSure)
{
    std::string path = scratch_file("doubling", counting_bytes(5000));
    fake_format late(0, "late");
    late.score = 50;
    // Scores 0 for the 2048-byte probe and 50 for the 4096-byte one, so probing stops with 904
    // bytes of the file unprobed.
    late.claim_from_bytes = 4096;
    fake_format never(1, "never");
    av_register_input_format(&never.desc);
    av_register_input_format(&late.desc);

    AVFormatContext *ic = nullptr;
    ASSERT_EQ(av_open_input_file(&ic, path.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(ic->iformat, &late.desc);
    EXPECT_EQ(late.probe_sizes, (std::vector<int>{2048, 4096}));
    EXPECT_TRUE(late.probe_padding_patterned);
    // The header reads the file from its start, whatever probing read.
    EXPECT_EQ(late.header_bytes, std::vector<uint8_t>(counting_bytes(16)));
    av_close_input_file(ic);

    // More than the 5000-byte file can supply, so both formats score 0 in every round and the last
    // probe gets 5000 bytes, not 8192.
    late.claim_from_bytes = 1 << 30;
    never.probe_sizes.clear();
    EXPECT_EQ(av_open_input_file(&ic, path.c_str(), nullptr, 0, nullptr), AVERROR_UNKNOWN);
    EXPECT_EQ(never.probe_sizes, (std::vector<int>{2048, 4096, 5000}));
}

TEST_F(HostInputFile, FormatsWithoutAProbeAreClaimedByExtension)
{
    std::string path = scratch_file("track.CDA", counting_bytes(100));
    fake_format by_extension(0, "ext");
    // Only the extension list can claim the file now. The upper-case CDA matches the second,
    // lower-case entry, so case is ignored and the whole list is searched.
    by_extension.desc.read_probe = nullptr;
    by_extension.desc.extensions = "wav,cda";
    av_register_input_format(&by_extension.desc);
    AVFormatContext *ic = nullptr;
    ASSERT_EQ(av_open_input_file(&ic, path.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(ic->iformat, &by_extension.desc);
    av_close_input_file(ic);
}

TEST_F(HostInputFile, OpeningGivesTheHeaderAFreshContext)
{
    std::string path = scratch_file("header", counting_bytes(64));
    fake_format f(0, "f", 40);
    AVFormatContext *ic = nullptr;
    ASSERT_EQ(av_open_input_file(&ic, path.c_str(), &f.desc, 0, nullptr), 0);
    EXPECT_EQ(f.probe_sizes.size(), 0u);  // a given format is not probed
    EXPECT_EQ(f.headers, 1);
    EXPECT_TRUE(f.priv_data_zeroed);
    // The open passed nullptr for the parameters, yet read_header must get a zeroed struct: a null
    // ap would leave this false.
    EXPECT_TRUE(f.params_zeroed);
    EXPECT_EQ(f.header_bytes, counting_bytes(16));
    EXPECT_STREQ(ic->filename, path.c_str());
    EXPECT_EQ(ic->iformat, &f.desc);
    EXPECT_NE(ic->priv_data, nullptr);
    EXPECT_EQ(ic->nb_streams, 1u);
    EXPECT_EQ(ic->start_time, AV_NOPTS_VALUE);
    EXPECT_EQ(ic->duration, AV_NOPTS_VALUE);
    av_close_input_file(ic);
    EXPECT_EQ(f.closes, 1);
}

TEST_F(HostInputFile, AFailingHeaderIsReleasedWithoutReadClose)
{
    std::string path = scratch_file("failing", counting_bytes(64));
    fake_format f(0, "f");
    f.header_streams = 3;
    f.header_result = -1234;
    AVFormatContext *ic = reinterpret_cast<AVFormatContext *>(1);
    EXPECT_EQ(av_open_input_file(&ic, path.c_str(), &f.desc, 0, nullptr), -1234);
    EXPECT_EQ(ic, nullptr);
    EXPECT_EQ(f.headers, 1);
    EXPECT_EQ(f.closes, 0);
    // The fixture checks that the context, its private data, the streams and the byte
    // stream were all released.
}

TEST_F(HostInputFile, AFileThatCannotBeOpenedIsAnIoError)
{
    fake_format f(0, "f");
    // With claim_from_bytes at 0 even an empty probe would score 100, so it is the missing file
    // that has to stop the open.
    f.score = 100;
    av_register_input_format(&f.desc);
    std::string missing = scratch_path("missing");
    AVFormatContext *ic = nullptr;
    EXPECT_EQ(av_open_input_file(&ic, missing.c_str(), nullptr, 0, nullptr), AVERROR_IO);
    EXPECT_EQ(av_open_input_file(&ic, missing.c_str(), &f.desc, 0, nullptr), AVERROR_IO);
    EXPECT_EQ(ic, nullptr);
    EXPECT_EQ(f.headers, 0);
}

TEST_F(HostInputFile, AFormatThatNeedsNoFileOpensNone)
{
    fake_format f(0, "nofile");
    // The flag also keeps the fake's read_header from reading s->pb, as there is no byte stream
    // here.
    f.desc.flags = AVFMT_NOFILE;
    f.score = 100;
    av_register_input_format(&f.desc);
    AVFormatContext *ic = nullptr;
    // Probed without a file, as the library probes formats that need none.
    ASSERT_EQ(av_open_input_file(&ic, "no such file", nullptr, 0, nullptr), 0);
    EXPECT_EQ(f.probe_sizes, std::vector<int>{0});
    EXPECT_EQ(ic->iformat, &f.desc);
    av_close_input_file(ic);
}

TEST_F(HostInputFile, ReadPacketResultsPassThrough)
{
    struct Case {
        const char *name;
        int result;
        int bytes;
        int stream;
        int expected;
        bool keeps_data;  // the library leaves the packet to whoever allocated it
    };
    // clang-format off
    constexpr Case cases[] = {
        {"a packet", 0, 100, 0, 0, true},
        {"a positive result is a packet", 100, 100, 1, 100, true},
        {"the end", AVERROR_IO, 0, 0, AVERROR_IO, false},
        {"an error after allocating", -1, 50, 0, -1, true},
        {"a stream that does not exist", 0, 10, 2, AVERROR_UNKNOWN, false},
        {"a negative stream", 0, 10, -1, AVERROR_UNKNOWN, false},
    };
    // clang-format on
    std::string path = scratch_file("packets", counting_bytes(64));
    fake_format f(0, "f");
    f.header_streams = 2;
    AVFormatContext *ic = nullptr;
    ASSERT_EQ(av_open_input_file(&ic, path.c_str(), &f.desc, 0, nullptr), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.packet_result = c.result;
        f.packet_bytes = c.bytes;
        f.packet_stream = c.stream;
        AVPacket pkt;
        // The fake leaves data and size alone when packet_bytes is 0, so they start out cleared
        // for the check on pkt.data.
        pkt.data = nullptr;
        pkt.size = 0;
        EXPECT_EQ(av_read_packet(ic, &pkt), c.expected);
        EXPECT_EQ(pkt.data != nullptr, c.keeps_data);
        // Holds for "the end" too, where the fake never calls av_new_packet, so av_read_packet
        // itself has to reset the time.
        EXPECT_EQ(pkt.pts, AV_NOPTS_VALUE);
        // Needed after errors as well: "an error after allocating" returns -1 with its 50 bytes
        // still attached.
        av_free_packet(&pkt);
    }
    // The packets with a bad stream index count too: they are refused only after read_packet has
    // run.
    EXPECT_EQ(f.packets, static_cast<int>(std::size(cases)));
    av_close_input_file(ic);
}

TEST_F(HostInputFile, SeekingGoesToReadSeek)
{
    std::string path = scratch_file("seek", counting_bytes(64));
    fake_format f(0, "f");
    f.header_streams = 2;
    f.stream_time_base = AVRational{1, 75};
    AVFormatContext *ic = nullptr;
    ASSERT_EQ(av_open_input_file(&ic, path.c_str(), &f.desc, 0, nullptr), 0);

    EXPECT_EQ(av_seek_frame(ic, 1, 1234, AVSEEK_FLAG_BACKWARD), 0);
    EXPECT_EQ(f.seek_stream, 1);
    EXPECT_EQ(f.seek_timestamp, 1234);
    EXPECT_EQ(f.seek_flags, AVSEEK_FLAG_BACKWARD);

    // No stream: the first (no stream is video), the time taken in microseconds.
    EXPECT_EQ(av_seek_frame(ic, -1, 2000000, 0), 0);
    EXPECT_EQ(f.seek_stream, 0);
    // 2000000 microseconds are 2 seconds, which is 2 * 75 = 150 ticks of the stream's time base.
    EXPECT_EQ(f.seek_timestamp, 150);

    // A positive result from read_seek is reported as plain 0, while a negative one comes back
    // unchanged.
    f.seek_result = 7;
    EXPECT_EQ(av_seek_frame(ic, 0, 0, 0), 0);
    f.seek_result = -5;
    EXPECT_EQ(av_seek_frame(ic, 0, 0, 0), -5);
    EXPECT_EQ(f.seeks, 4);

    EXPECT_EQ(av_seek_frame(ic, 2, 0, 0), -1);  // no such stream: refused before read_seek
    // The open context points at this same descriptor, so clearing the callback takes effect
    // without reopening.
    f.desc.read_seek = nullptr;
    EXPECT_EQ(av_seek_frame(ic, 0, 0, 0), -1);
    EXPECT_EQ(f.seeks, 4);
    av_close_input_file(ic);
}

}  // namespace
