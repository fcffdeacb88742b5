// A directory of the running test's own, in the build tree: tests run in parallel, and a
// failed one leaves its files there for a look until it runs again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cda_test {

// "<build>/test-scratch/<suite>.<test>", emptied; the same for every call within one test.
std::filesystem::path scratch_dir();

// Writes `bytes` to `path`; false when it cannot.
bool write_file(const std::filesystem::path &path, const std::string &bytes);

// `size` bytes of a file from `offset` (all of it by default); fewer where it ends, none
// where there is no such file.
std::vector<uint8_t> read_file(const std::filesystem::path &path, uint64_t offset = 0,
                               uint64_t size = UINT64_MAX);

// The names in a directory, sorted; none where there is no such directory.
std::vector<std::string> files_in(const std::filesystem::path &dir);

}  // namespace cda_test
