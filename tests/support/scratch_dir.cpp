/*
 * Gives the running test an emptied directory named after it, with helpers that write, read and
 * list files. The name comes from GoogleTest's record of the current test, and a static remembers
 * the last one prepared. The helpers report failure as false or an empty result.
 */
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace cda_test {

std::filesystem::path scratch_dir()
{
    static std::string prepared;  // the test whose directory was last emptied
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char &c : name)
        if (c == '/')
            c = '_';  // parameterised tests
    std::filesystem::path dir = std::filesystem::path(CDA_TEST_SCRATCH_DIR) / name;
    // Skipped on a second call within the same test, so files already written there survive.
    if (prepared != name) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir, ec);
        EXPECT_FALSE(ec) << "cannot make " << dir << ": " << ec.message();
        prepared = name;
    }
    return dir;
}

bool write_file(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes out buffered bytes, so a write that fails late still shows in the result.
    return static_cast<bool>(out.flush());
}

std::vector<uint8_t> read_file(const std::filesystem::path &path, uint64_t offset, uint64_t size)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    auto end = static_cast<uint64_t>(in.tellg());
    if (offset >= end)
        return {};
    // Offset 10 in a 16-byte file gives 6 bytes by default; the check above keeps end - offset
    // from wrapping.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(size, end - offset)));
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::vector<std::string> files_in(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cda_test
