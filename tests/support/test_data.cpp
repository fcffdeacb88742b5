/*
 * Joins a file's name to the data directory compiled in as CDA_TEST_DATA_DIR.
 */
#include "test_data.h"

namespace cda_test {

std::filesystem::path test_data(const std::string &name)
{
    return std::filesystem::path(CDA_TEST_DATA_DIR) / name;
}

}  // namespace cda_test
