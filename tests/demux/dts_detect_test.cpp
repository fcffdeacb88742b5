/*
 * Checks cda_detect_dts, which tells from a block of raw sector bytes whether it holds a DTS
 * header. A real encoded frame is converted to each of four word forms and planted at a chosen
 * offset in a zeroed probe block, so the expected answer follows from form and offset alone. Other
 * cases feed it a spoiled header, silence, a sine tone and very short buffers.
 */
#include "dts_detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cda_demux.h"
#include "dts_forms.h"
#include "scratch_dir.h"
#include "test_data.h"

using cda_mkdisc::convert_dts;
using cda_mkdisc::dts_form;

namespace {

// A real frame from the ffmpeg DTS encoder, 16-bit big-endian words.
std::vector<uint8_t> encoded_head()
{
    std::vector<uint8_t> bytes = cda_test::read_file(cda_test::test_data("dts_head.be16"));
    // EXPECT, not ASSERT: gtest's fatal assertions work only in functions that return void.
    EXPECT_EQ(bytes.size(), 512u);
    return bytes;
}

std::vector<uint8_t> block_with(const std::vector<uint8_t> &header, size_t offset)
{
    std::vector<uint8_t> block(PROBE_BYTES);
    // A header that runs past the block's end is cut there, which the tests near the end of the
    // block rely on.
    for (size_t i = 0; i < header.size() && offset + i < block.size(); ++i)
        block[offset + i] = header[i];
    return block;
}

constexpr dts_form FORMS[] = {dts_form::be16, dts_form::le16, dts_form::be14, dts_form::le14};

TEST(DtsDetect, FindsARealHeaderInEveryFormAtOddOffsets)
{
    auto head = encoded_head();
    for (dts_form form : FORMS) {
        auto header = convert_dts(head, form);
        // At 1, 1001 and 9407 the header's 16-bit words straddle even addresses, so a search in
        // steps of two bytes would miss them.
        for (size_t offset : {0u, 1u, 1001u, 9407u}) {
            SCOPED_TRACE(std::string(cda_mkdisc::dts_form_name(form)) + " at " +
                         std::to_string(offset));
            auto block = block_with(header, offset);
            EXPECT_TRUE(cda_detect_dts(block.data(), block.size()));
        }
    }
}

TEST(DtsDetect, ExaminesAllButTheLastFortyBytes)
{
    auto head = encoded_head();
    for (dts_form form : FORMS) {
        SCOPED_TRACE(cda_mkdisc::dts_form_name(form));
        std::vector<uint8_t> header(head.begin(), head.end());
        header = convert_dts(header, form);
        header.resize(DTS_HEADER_BYTES);
        // 18762 leaves exactly 54 bytes of the block, the shortest length that can be detected;
        // one byte further on leaves 53, too few.
        auto last = block_with(header, 18762);
        EXPECT_TRUE(cda_detect_dts(last.data(), last.size()));
        auto beyond = block_with(header, 18763);
        EXPECT_FALSE(cda_detect_dts(beyond.data(), beyond.size()));
        auto tail = block_with(header, PROBE_BYTES - 20);
        EXPECT_FALSE(cda_detect_dts(tail.data(), tail.size()));
    }
}

TEST(DtsDetect, ASyncWordWhoseHeaderLibdcaRejectsCountsForNothing)
{
    // The bits are changed before the conversion, while byte 8 still holds bits 64 to 71; the mask
    // 0xC3 clears the middle four. Packing into 14-bit words would move them.
    auto head = encoded_head();
    // Sample-rate code 0 (bits 66 to 69) stands for no rate.
    head[8] = static_cast<uint8_t>((head[8] & 0xC3) | 0x00);
    for (dts_form form : FORMS) {
        SCOPED_TRACE(cda_mkdisc::dts_form_name(form));
        auto block = block_with(convert_dts(head, form), 3);
        EXPECT_FALSE(cda_detect_dts(block.data(), block.size()));
    }
}

TEST(DtsDetect, PlainAudioAndSilenceAreNotDts)
{
    std::vector<uint8_t> silence(PROBE_BYTES);
    EXPECT_FALSE(cda_detect_dts(silence.data(), silence.size()));

    std::vector<uint8_t> pcm(PROBE_BYTES);
    for (size_t i = 0; i + 3 < pcm.size(); i += 4) {
        // i / 4 is the whole number of the stereo sample, so all four bytes of one step share a
        // value: 440 Hz, low byte first, the same in both channels.
        auto v = static_cast<int16_t>(30000 * std::sin(i / 4 * 2 * M_PI * 440 / 44100));
        pcm[i] = pcm[i + 2] = static_cast<uint8_t>(v);
        pcm[i + 1] = pcm[i + 3] = static_cast<uint8_t>(v >> 8);
    }
    EXPECT_FALSE(cda_detect_dts(pcm.data(), pcm.size()));
}

TEST(DtsDetect, LeavesTheBlockAsItWasAndKeepsNoState)
{
    auto block = block_with(convert_dts(encoded_head(), dts_form::le14), 77);
    auto copy = block;
    EXPECT_TRUE(cda_detect_dts(block.data(), block.size()));
    EXPECT_EQ(block, copy);
    std::vector<uint8_t> silence(PROBE_BYTES);
    // Silence between two positive calls would expose a result carried over from the call before.
    EXPECT_FALSE(cda_detect_dts(silence.data(), silence.size()));
    EXPECT_TRUE(cda_detect_dts(block.data(), block.size()));
}

TEST(DtsDetect, BlocksTooShortForAWindowAreNotDts)
{
    auto header = convert_dts(encoded_head(), dts_form::be16);
    for (size_t length : {0u, 1u, 53u}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(cda_detect_dts(header.data(), length));
    }
    std::vector<uint8_t> exact(header.begin(), header.begin() + 54);
    EXPECT_TRUE(cda_detect_dts(exact.data(), exact.size()));
}

}  // namespace
