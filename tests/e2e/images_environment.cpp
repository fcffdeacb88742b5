// Run by hand rather than by CTest, the binary first writes the images that CTest's
// fixtures (cda_e2e_images, cda_e2e_layouts) would have written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class e2e_images : public ::testing::Environment {
public:
    void SetUp() override
    {
        make(CDA_E2E_IMAGES "/disc.cue", CDA_E2E_MAKE_IMAGES);
        make(CDA_E2E_LAYOUTS "/nrg.nrg", CDA_E2E_MAKE_LAYOUTS);  // the last it writes
    }

private:
    static void make(const char *made, const char *command)
    {
        std::error_code ec;
        if (!std::filesystem::exists(made, ec)) {
            ASSERT_EQ(std::system(command), 0) << command;
        }
    }
};

const auto *const IMAGES = ::testing::AddGlobalTestEnvironment(new e2e_images);

}  // namespace
