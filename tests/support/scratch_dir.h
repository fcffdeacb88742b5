// A directory of the running test's own, in the build tree: tests run in parallel, and a
// failed one leaves its files there for a look until it runs again.
#pragma once

#include <filesystem>
#include <string>

namespace cda_test {

// "<build>/test-scratch/<suite>.<test>", emptied; the same for every call within one test.
std::filesystem::path scratch_dir();

// Writes `bytes` to `path`; false when it cannot.
bool write_file(const std::filesystem::path &path, const std::string &bytes);

}  // namespace cda_test
