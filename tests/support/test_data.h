// The files of tests/data, found wherever a test binary is run from.
#pragma once

#include <filesystem>
#include <string>

namespace cda_test {

std::filesystem::path test_data(const std::string &name);

}  // namespace cda_test
