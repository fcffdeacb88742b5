// What every host test starts from: an empty library, no failing allocations, and a check
// that the test gave back every block it took from the library's allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_test_hooks.h"
#include "scratch_dir.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_reset_registrations();
        host_fail_packet_allocations(0);
        live_at_start_ = host_live_allocations();
    }

    void TearDown() override
    {
        EXPECT_EQ(host_live_allocations(), live_at_start_) << "blocks of av_malloc left allocated";
        host_reset_registrations();
    }

    // A path in the running test's own directory.
    static std::string scratch_path(const std::string &name)
    {
        return (cda_test::scratch_dir() / name).string();
    }

    // A scratch file holding `bytes`; its path.
    static std::string scratch_file(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string path = scratch_path(name);
        EXPECT_TRUE(cda_test::write_file(path, std::string(bytes.begin(), bytes.end()))) << path;
        return path;
    }

    // Bytes that name their own offset, so that a misplaced read shows.
    static std::vector<uint8_t> counting_bytes(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        return bytes;
    }

private:
    long live_at_start_ = 0;
};
