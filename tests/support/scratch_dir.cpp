#include "scratch_dir.h"

#include <gtest/gtest.h>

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
    return static_cast<bool>(out.flush());
}

}  // namespace cda_test
