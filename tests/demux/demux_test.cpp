#include "cda_demux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cda_codec_id.h"
#include "device_layer.h"
#include "dts_forms.h"
#include "host_track.h"
#include "scratch_dir.h"
#include "test_data.h"

using cda_platform::make_pattern_disc;
using cda_platform::memory_drive;
using cda_platform::pattern_byte;

namespace {

int probe(const std::vector<uint8_t> &bytes)
{
    // The library's padding is not cleared: fill it with a pattern, so a probe that
    // reads past buf_size would be seen to.
    std::vector<uint8_t> buf(bytes);
    buf.resize(bytes.size() + AVPROBE_PADDING_SIZE, 0xA5);
    AVProbeData pd{"D:\\Track01.cda", buf.data(), static_cast<int>(bytes.size())};
    return cda_demuxer.read_probe(&pd);
}

std::vector<uint8_t> riff(const char *form, size_t size)
{
    std::vector<uint8_t> b(size, 0);
    std::memcpy(b.data(), "RIFF", 4);
    if (size >= 12)
        std::memcpy(b.data() + 8, form, 4);
    return b;
}

TEST(CdaProbe, ClaimsRiffFilesOfFortyFourBytesThatAreNotCdxa)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int score;
    } const cases[] = {
        {"CDDA, 44 bytes", riff("CDDA", 44), 100},
        {"WAVE, 44 bytes", riff("WAVE", 44), 100},
        {"CDDA, 2,048 bytes", riff("CDDA", 2048), 100},
        {"43 bytes", riff("CDDA", 43), 0},
        {"CDXA", riff("CDXA", 44), 0},
        {"cdxa is another form", riff("cdxa", 44), 100},
        {"RIFX",
         [] {
             auto b = riff("CDDA", 44);
             b[3] = 'X';
             return b;
         }(),
         0},
        {"riff",
         [] {
             auto b = riff("CDDA", 44);
             b[0] = 'r';
             return b;
         }(),
         0},
        {"nothing", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe(c.bytes), c.score);
    }
}

TEST(CdaProbe, CdxaTestLooksAtTheFormTypeOfRiffFilesOnly)
{
    auto cdxa = riff("CDXA", 44);
    AVProbeData pd{"x", cdxa.data(), 44};
    EXPECT_TRUE(cda_is_cdxa(&pd));
    cdxa[0] = 'X';
    EXPECT_FALSE(cda_is_cdxa(&pd));
}

// A disc in drive D: opened through the reference host, as the host opens a track file.
using CdaDemuxer = cda_test::HostTrack;

// The library finds the format by its name, and only by content: a file named like a
// track file is not claimed for its extension, and no packet carries a timestamp to seek by.
TEST_F(CdaDemuxer, IsFoundByNameAndClaimsFilesByContentAlone)
{
    AVInputFormat *format = av_find_input_format("CDA");
    ASSERT_EQ(format, &cda_demuxer);
    EXPECT_STREQ(format->long_name, "CDA format");

    std::vector<uint8_t> text(64, 'x');
    text.resize(text.size() + AVPROBE_PADDING_SIZE, 0);
    AVProbeData pd{"D:\\Track01.cda", text.data(), 64};
    EXPECT_EQ(av_probe_input_format(&pd, 1), nullptr);
    auto track_file = riff("CDDA", 44);
    track_file.resize(44 + AVPROBE_PADDING_SIZE, 0);
    AVProbeData named_otherwise{"track.bin", track_file.data(), 44};
    EXPECT_EQ(av_probe_input_format(&named_otherwise, 1), &cda_demuxer);

    EXPECT_EQ(format->read_timestamp(nullptr, 3, nullptr, 99), AV_NOPTS_VALUE);
}

TEST_F(CdaDemuxer, OpensATrackFileAsOneCdAudioStream)
{
    mount(make_pattern_disc({1000, 15000, 1000}));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(ctx_->iformat, &cda_demuxer);
    ASSERT_EQ(ctx_->nb_streams, 1u);
    AVStream *st = ctx_->streams[0];
    EXPECT_EQ(st->id, 1);
    EXPECT_EQ(st->start_time, 0);
    EXPECT_EQ(st->duration, 200000000);
    EXPECT_EQ(ctx_->duration, 200000000);
    EXPECT_EQ(st->time_base.num, 1);
    EXPECT_EQ(st->time_base.den, 1000000);
    EXPECT_EQ(st->codec->codec_type, CODEC_TYPE_AUDIO);
    EXPECT_EQ(static_cast<uint32_t>(st->codec->codec_id), 0xA0434441u);
    EXPECT_EQ(std::string(st->codec->codec_name, 3), "CDA");
    EXPECT_EQ(st->codec->channels, 2);
    EXPECT_EQ(st->codec->sample_rate, 44100);
    EXPECT_EQ(st->need_parsing, AVSTREAM_PARSE_NONE);
    EXPECT_EQ(reader()->current_sector, 1000u);
    // Two readers, each opening the drive and reading its table; the first is gone.
    EXPECT_EQ(drive_->closes(), 1);
    EXPECT_EQ(drive_->open_handles(), 1);
}

TEST_F(CdaDemuxer, ReportsTheLengthInWholeSecondsAsMicroseconds)
{
    struct Case {
        uint32_t sectors;
        int64_t duration;
    } const cases[] = {{15074, 200000000}, {74, 0}, {337500, 4500000000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sectors);
        // Only the table matters; the image holds the first sectors.
        auto toc = cda_platform::make_toc(1, {{0}, {1000}}, 1000 + c.sectors);
        mount(std::make_shared<memory_drive>(toc, std::vector<uint8_t>(2000 * SECTOR_BYTES)));
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(ctx_->streams[0]->duration, c.duration);
        EXPECT_EQ(ctx_->duration, c.duration);
        av_close_input_file(ctx_);
        ctx_ = nullptr;
    }
}

// And asks the library to split its packets into frames, as its DTS decoder needs them.
TEST_F(CdaDemuxer, LabelsATrackThatStartsWithADtsHeaderDts)
{
    std::vector<uint8_t> head = cda_test::read_file(cda_test::test_data("dts_head.be16"));
    auto dts = cda_mkdisc::convert_dts(head, cda_mkdisc::dts_form::le14);

    auto disc = make_pattern_disc({1000, 1000});
    std::vector<uint8_t> image = disc->image();
    std::memcpy(image.data() + 1000 * SECTOR_BYTES + 4711, dts.data(), dts.size());
    mount(std::make_shared<memory_drive>(1, std::vector<cda_platform::track_layout>{{0}, {1000}},
                                         image));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(ctx_->streams[0]->codec->codec_id, CODEC_ID_DTS);
    EXPECT_EQ(ctx_->streams[0]->need_parsing, AVSTREAM_PARSE_FULL);
    av_close_input_file(ctx_);
    ctx_ = nullptr;
    ASSERT_EQ(open("D:\\Track01.cda"), 0);
    EXPECT_EQ(static_cast<uint32_t>(ctx_->streams[0]->codec->codec_id), 0xA0434441u);
    EXPECT_EQ(ctx_->streams[0]->need_parsing, AVSTREAM_PARSE_NONE);
}

// A bad sector among the first 8 says nothing of the track: the label comes from the first
// block of 8 that reads within the track's first second, and from the failed block as
// before only when none does.
TEST_F(CdaDemuxer, LabelsATrackWhoseFirstSectorsFailByTheNextBlockThatReads)
{
    std::vector<uint8_t> head = cda_test::read_file(cda_test::test_data("dts_head.be16"));
    auto dts = cda_mkdisc::convert_dts(head, cda_mkdisc::dts_form::le14);
    auto pcm_disc = make_pattern_disc({1000, 1000});
    // A header in each of the first 100 sectors of track 2, beyond the first second too.
    std::vector<uint8_t> dts_image = pcm_disc->image();
    for (uint32_t sector = 1000; sector < 1100; ++sector)
        std::memcpy(dts_image.data() + size_t{sector} * SECTOR_BYTES + 100, dts.data(), dts.size());

    const std::vector<uint32_t> every_block_of_the_first_second = {0,  8,  16, 24, 32,
                                                                   40, 48, 56, 64};
    struct Case {
        const char *name;
        bool dts_track;
        std::vector<uint32_t> bad;  // the track's sectors that cannot be read, from its start
        CodecID label;
        std::vector<uint32_t> probed;  // the header's reads of 8, by their first sector
    } const cases[] = {
        {"DTS, no bad sector", true, {}, CODEC_ID_DTS, {0}},
        {"DTS, sector 3 bad", true, {3}, CODEC_ID_DTS, {0, 8}},
        {"DTS, sectors 7 and 12 bad", true, {7, 12}, CODEC_ID_DTS, {0, 8, 16}},
        {"DTS, a bad sector in every block of the first second", true,
         every_block_of_the_first_second, CODEC_ID_CDA, every_block_of_the_first_second},
        {"PCM, sector 0 bad", false, {0}, CODEC_ID_CDA, {0, 8}},
        {"PCM, a bad sector in every block of the first second", false,
         every_block_of_the_first_second, CODEC_ID_CDA, every_block_of_the_first_second},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mount(std::make_shared<memory_drive>(1,
                                             std::vector<cda_platform::track_layout>{{0}, {1000}},
                                             c.dts_track ? dts_image : pcm_disc->image()));
        std::vector<uint32_t> bad = c.bad;
        drive_->fail_reads([bad](uint64_t, const cda_platform::raw_read_args &a) {
            uint32_t first = static_cast<uint32_t>(a.disk_offset / 2048) - 1000;
            for (uint32_t sector : bad)
                if (sector >= first && sector < first + a.sector_count)
                    return true;
            return false;
        });
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(static_cast<uint32_t>(ctx_->streams[0]->codec->codec_id),
                  static_cast<uint32_t>(c.label));
        std::vector<uint32_t> probed;
        for (const auto &read : raw_reads()) {
            EXPECT_EQ(read.sector_count, PROBE_SECTORS);
            probed.push_back(static_cast<uint32_t>(read.disk_offset / 2048) - 1000);
        }
        EXPECT_EQ(probed, c.probed);
        // Playback starts at the track's start all the same, on a fresh reader.
        EXPECT_EQ(reader()->current_sector, 1000u);
        EXPECT_EQ(drive_->closes(), 1);
        close();
    }
}

TEST_F(CdaDemuxer, DeliversTheSectorsInPacketsOfFour)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    for (uint32_t p = 0; p < 3; ++p) {
        AVPacket pkt;
        ASSERT_EQ(av_read_packet(ctx_, &pkt), 9408);
        EXPECT_EQ(pkt.size, 9408);
        EXPECT_EQ(pkt.stream_index, 0);
        EXPECT_EQ(pkt.pts, AV_NOPTS_VALUE);
        EXPECT_EQ(pkt.dts, AV_NOPTS_VALUE);
        for (uint32_t i = 0; i < 9408; i += 101)
            ASSERT_EQ(pkt.data[i], pattern_byte(1000 + 4 * p + i / SECTOR_BYTES, i % SECTOR_BYTES));
        av_free_packet(&pkt);
    }
    EXPECT_EQ(reader()->current_sector, 1012u);
}

TEST_F(CdaDemuxer, SeeksToWholeSecondsFromTheTracksStart)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    struct Case {
        int stream;
        int64_t timestamp;
        uint32_t sector;
    } const cases[] = {
        {0, 2500000, 1150}, {0, 999999, 1000},  {5, 2500000, 1150},
        {0, 0, 1000},       {0, -1999999, 925}, {0, 26000000, 1000 + 26 * 75},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(cda_demuxer.read_seek(ctx_, c.stream, c.timestamp, 7), 0);
        EXPECT_EQ(reader()->current_sector, c.sector);
        EXPECT_EQ(ctx_->streams[0]->cur_dts, c.timestamp);
    }
    // 26 s leaves 50 sectors: the track ends there.
    AVPacket pkt;
    EXPECT_EQ(av_read_packet(ctx_, &pkt), AVERROR_IO);
    // Before the track, within the disc: sectors of the previous track.
    av_seek_frame(ctx_, 0, -1000000, 0);
    EXPECT_EQ(av_read_packet(ctx_, &pkt), -1);  // the end closed the device
}

TEST_F(CdaDemuxer, ReadsBeforeTheTrackFromASeekToANegativeTime)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    av_seek_frame(ctx_, 0, -2000000, 0);
    AVPacket pkt;
    ASSERT_EQ(av_read_packet(ctx_, &pkt), 9408);
    EXPECT_EQ(pkt.data[5], pattern_byte(850, 5));
    av_free_packet(&pkt);
}

TEST_F(CdaDemuxer, EndsEveryRequestAfterTheTrackWithoutKeepingPackets)
{
    mount(make_pattern_disc({1000, 300}));
    ASSERT_EQ(open(), 0);
    AVPacket pkt;
    for (int i = 0; i < 3; ++i) {  // at 1012, 288 sectors remain
        ASSERT_EQ(av_read_packet(ctx_, &pkt), 9408);
        av_free_packet(&pkt);
    }
    long live = host_live_allocations();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(av_read_packet(ctx_, &pkt), AVERROR_IO);
        EXPECT_EQ(pkt.data, nullptr);
    }
    EXPECT_EQ(host_live_allocations(), live);
}

TEST_F(CdaDemuxer, ReportsDeviceFailuresAndFailedAllocations)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    long live = host_live_allocations();
    AVPacket pkt;
    drive_->fail_reads([](uint64_t, const auto &) { return true; });
    EXPECT_EQ(av_read_packet(ctx_, &pkt), -1);
    EXPECT_EQ(pkt.size, -1);
    EXPECT_EQ(host_live_allocations(), live);
    drive_->fail_reads(nullptr);

    host_fail_packet_allocations(1);
    EXPECT_EQ(av_read_packet(ctx_, &pkt), AVERROR_IO);
    EXPECT_EQ(reader()->current_sector, 1000u);
    ASSERT_EQ(av_read_packet(ctx_, &pkt), 9408);
    EXPECT_EQ(pkt.data[0], pattern_byte(1000, 0));
    av_free_packet(&pkt);
}

TEST_F(CdaDemuxer, OpensATrackOfAFailingDriveAndFailsAtTheFirstPacket)
{
    mount(make_pattern_disc({1000, 2000}));
    drive_->fail_reads([](uint64_t, const auto &) { return true; });
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(static_cast<uint32_t>(ctx_->streams[0]->codec->codec_id), 0xA0434441u);
    AVPacket pkt;
    EXPECT_EQ(av_read_packet(ctx_, &pkt), -1);
}

TEST_F(CdaDemuxer, OpensATrackFileOfAnUnknownDriveAndFailsAtTheFirstPacket)
{
    // An ordinary file that carries a Windows name: no drive Q: is mounted.
    const char *name = "Q:\\Track01.cda";
    {
        auto bytes = riff("CDDA", 44);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), 44);
    }
    ASSERT_EQ(open(name), 0);
    EXPECT_EQ(ctx_->duration, 0);
    AVPacket pkt;
    EXPECT_EQ(av_read_packet(ctx_, &pkt), -1);
    EXPECT_EQ(av_read_packet(ctx_, &pkt), -1);
    std::remove(name);
}

TEST_F(CdaDemuxer, AHeaderThatCannotAddAStreamReleasesItsReader)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    // Fill the context's streams, then ask again: the library has no room for one more.
    while (ctx_->nb_streams < MAX_STREAMS) {
        cda_demuxer.read_close(ctx_);
        ASSERT_EQ(cda_demuxer.read_header(ctx_, nullptr), 0);
    }
    cda_demuxer.read_close(ctx_);
    EXPECT_EQ(cda_demuxer.read_header(ctx_, nullptr), AVERROR_NOMEM);
    EXPECT_EQ(reader(), nullptr);
    EXPECT_EQ(drive_->open_handles(), 0);
}

TEST_F(CdaDemuxer, CloseWithoutAReaderDoesNothing)
{
    mount(make_pattern_disc({1000, 2000}));
    ASSERT_EQ(open(), 0);
    cda_demuxer.read_close(ctx_);
    EXPECT_EQ(reader(), nullptr);
    EXPECT_EQ(cda_demuxer.read_close(ctx_), 0);
}

}  // namespace
