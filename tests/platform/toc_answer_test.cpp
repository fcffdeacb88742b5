// A device's table of contents from its one answer to READ TOC: the answer of a good disc
// reads as its tracks, and a damaged or hostile one is refused, never read past its end.
#include <gtest/gtest.h>

#include <vector>

#include "cdio_drive.h"

namespace cda_platform {
namespace {

// The answer for tracks first.. at `starts` (control bits `controls`), the lead-out last.
std::vector<uint8_t> answer_of(uint8_t first, const std::vector<uint32_t> &starts,
                               const std::vector<uint8_t> &controls, uint32_t leadout)
{
    std::vector<uint8_t> a(4);
    auto descriptor = [&a](uint8_t control, uint8_t number, uint32_t lba) {
        a.insert(a.end(), {0, uint8_t(0x10 | control), number, 0, uint8_t(lba >> 24),
                           uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba)});
    };
    for (size_t i = 0; i < starts.size(); i++)
        descriptor(controls[i], uint8_t(first + i), starts[i]);
    descriptor(0, 0xaa, leadout);
    a[0] = uint8_t((a.size() - 2) >> 8);
    a[1] = uint8_t(a.size() - 2);
    a[2] = first;
    a[3] = uint8_t(first + starts.size() - 1);
    return a;
}

TEST(TocAnswer, ReadsTheTracksTheirControlBitsAndTheLeadOut)
{
    // Track 2 pre-emphasised, copy permitted; track 3 data.
    std::vector<uint8_t> a = answer_of(1, {0, 1500, 3000}, {0x0, 0x3, 0x4}, 4500);
    a.resize(4 + 8 * 100, 0xee);  // the rest of the buffer: whatever the drive left there
    disc_table t;
    ASSERT_TRUE(read_toc_answer(a.data(), a.size(), &t));
    EXPECT_EQ(t.first, 1);
    EXPECT_EQ(t.leadout, 4500u);
    ASSERT_EQ(t.tracks.size(), 3u);
    EXPECT_EQ(t.tracks[1].start_lba, 1500u);
    EXPECT_EQ(t.tracks[1].flags, TOC_PRE_EMPHASIS | TOC_COPY_PERMITTED);
    EXPECT_FALSE(t.tracks[1].data);
    EXPECT_TRUE(t.tracks[2].data);
    EXPECT_EQ(t.tracks[2].flags, 0);

    // A disc whose first track is not 1.
    a = answer_of(3, {0, 900}, {0, 0}, 2000);
    ASSERT_TRUE(read_toc_answer(a.data(), a.size(), &t));
    EXPECT_EQ(t.first, 3);
    EXPECT_EQ(t.tracks.size(), 2u);
}

TEST(TocAnswer, RefusesADamagedAnswer)
{
    struct damage {
        const char *what;
        void (*apply)(std::vector<uint8_t> &);
    };
    const damage cases[] = {
        {"no track 0", [](std::vector<uint8_t> &a) { a[2] = 0; }},
        {"last before first", [](std::vector<uint8_t> &a) { a[2] = 3, a[3] = 2; }},
        {"a last track past 99", [](std::vector<uint8_t> &a) { a[3] = 100; }},
        {"a length past the answer", [](std::vector<uint8_t> &a) { a[1] = uint8_t(a[1] + 8); }},
        {"fewer descriptors than tracks",
         [](std::vector<uint8_t> &a) { a[1] = uint8_t(a[1] - 8); }},
        {"a track out of turn", [](std::vector<uint8_t> &a) { a[4 + 8 + 2] = 7; }},
        {"no lead-out last", [](std::vector<uint8_t> &a) { a[4 + 16 + 2] = 3; }},
        {"a track before the one before it",
         [](std::vector<uint8_t> &a) { a[4 + 7] = 100, a[4 + 8 + 6] = 0, a[4 + 8 + 7] = 0; }},
        {"a lead-out past a disc's end", [](std::vector<uint8_t> &a) { a[4 + 16 + 4] = 0x80; }},
    };
    for (const damage &d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> a = answer_of(1, {0, 1500}, {0, 0}, 4500);
        d.apply(a);
        disc_table t;
        EXPECT_FALSE(read_toc_answer(a.data(), a.size(), &t));
    }
    // An answer too short for its own header.
    disc_table t;
    uint8_t three[3] = {0, 10, 1};
    EXPECT_FALSE(read_toc_answer(three, sizeof three, &t));
}

}  // namespace
}  // namespace cda_platform
