// The byte stream over an ordinary file and over the track file of a mounted drive.
#include <cstdio>

#include "device_layer.h"
#include "fake_format.h"
#include "host_fixture.h"
#include "memory_drive.h"

namespace {

using HostByteIo = HostTest;

TEST_F(HostByteIo, ReadsAndSeeksAnOrdinaryFile)
{
    std::vector<uint8_t> bytes = counting_bytes(1000);
    std::string path = scratch_file("file", bytes);
    ByteIOContext pb;
    ASSERT_EQ(url_fopen(&pb, path.c_str(), URL_RDONLY), 0);

    // The file is 1,000 bytes long, so this first read stops well short of its end and leaves the
    // position at 300, where the table of seeks begins.
    std::vector<uint8_t> got(300);
    EXPECT_EQ(get_buffer(&pb, got.data(), 300), 300);
    EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300));
    EXPECT_EQ(url_ftell(&pb), 300);

    struct Case {
        const char *name;
        int64_t offset;
        int whence;
        int64_t result;  // the new position, or < 0
    };
    // clang-format off
    constexpr Case cases[] = {
        {"set", 900, SEEK_SET, 900},
        {"back from the current place", -100, SEEK_CUR, 800},
        {"forward from the current place", 50, SEEK_CUR, 850},
        {"before the start", -851, SEEK_CUR, -1},
        {"negative", -1, SEEK_SET, -1},
        {"from the end", 0, SEEK_END, -1},
        {"beyond the end", 5000, SEEK_SET, 5000},
        {"back to the start", 0, SEEK_SET, 0},
    };
    // clang-format on
    int64_t place = 300;
    // The cases depend on their order, as place carries over from one to the next: 300, then 900,
    // 800 and 850. From 850 a step of -851 would land on -1 and is refused. Seeking past the end
    // to 5000 is accepted.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t r = url_fseek(&pb, c.offset, c.whence);
        if (c.result < 0) {
            EXPECT_LT(r, 0);
        } else {
            EXPECT_EQ(r, c.result);
            place = c.result;
        }
        EXPECT_EQ(url_ftell(&pb), place);  // a refused seek stays where it was
    }
    // Ten bytes are left from here, so the next read comes back short, and the one after it
    // returns 0 and finds eof_reached set.
    ASSERT_EQ(url_fseek(&pb, 990, SEEK_SET), 990);
    EXPECT_EQ(get_buffer(&pb, got.data(), 300), 10);  // the end of the file
    EXPECT_EQ(got[0], bytes[990]);
    EXPECT_EQ(get_buffer(&pb, got.data(), 300), 0);
    EXPECT_TRUE(pb.eof_reached);
    EXPECT_EQ(url_fclose(&pb), 0);
}

TEST_F(HostByteIo, AMissingFileDoesNotOpen)
{
    ByteIOContext pb;
    EXPECT_EQ(url_fopen(&pb, scratch_path("missing").c_str(), URL_RDONLY), AVERROR_IO);
    // pb was never initialised by the test, so a null here was put there by the failed open
    // itself.
    EXPECT_EQ(pb.opaque, nullptr);
}

TEST_F(HostByteIo, ATrackFileOfAMountedDriveIsIts44Bytes)
{
    cda_platform::mount('Q', cda_platform::make_pattern_disc({300, 400}));
    uint8_t expected[44];
    ASSERT_TRUE(cda_platform::track_file("Q:\\Track02.cda", expected));

    ByteIOContext pb;
    ASSERT_EQ(url_fopen(&pb, "Q:\\Track02.cda", URL_RDONLY), 0);
    // The buffer is larger than the track file, so the count returned shows where the file ends.
    std::vector<uint8_t> got(100);
    EXPECT_EQ(get_buffer(&pb, got.data(), 100), 44);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 44),
              std::vector<uint8_t>(expected, expected + 44));
    EXPECT_EQ(url_fseek(&pb, 40, SEEK_SET), 40);
    EXPECT_EQ(get_buffer(&pb, got.data(), 100), 4);
    EXPECT_EQ(got[0], expected[40]);
    url_fclose(&pb);

    // Probing sees exactly those bytes.
    fake_format f(0, "track");
    f.score = 100;
    av_register_input_format(&f.desc);
    AVFormatContext *ic = nullptr;
    // The name differs from the one above in letter case and in its slash, and still has to reach
    // the same mounted drive.
    ASSERT_EQ(av_open_input_file(&ic, "q:/TRACK01.CDA", nullptr, 0, nullptr), 0);
    EXPECT_EQ(f.probe_sizes, std::vector<int>{44});
    EXPECT_EQ(f.header_bytes.size(), 16u);
    av_close_input_file(ic);

    EXPECT_EQ(url_fopen(&pb, "Q:\\Track03.cda", URL_RDONLY), AVERROR_IO);  // no third track
    cda_platform::unmount('Q');
    // This name opened earlier in the test. It fails now because the drive behind it is gone.
    EXPECT_EQ(url_fopen(&pb, "Q:\\Track02.cda", URL_RDONLY), AVERROR_IO);
}

}  // namespace
