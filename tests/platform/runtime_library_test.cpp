// The loader of the libraries bound at their first use: a missing library or function is a
// reason that names it, never a null function called later.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime_library.h"

namespace {

TEST(RuntimeLibrary, BindsAFunctionOrSaysWhatIsMissing)
{
    std::string error;
    EXPECT_EQ(cda_platform::load_runtime_library("libcda-no-such-library.so.9", &error), nullptr);
    EXPECT_NE(error.find("libcda-no-such-library.so.9"), std::string::npos) << error;

    void *libc = cda_platform::load_runtime_library("libc.so.6", &error);
    ASSERT_NE(libc, nullptr) << error;
    decltype(&::strlen) length = nullptr;
    ASSERT_TRUE(cda_platform::bind_runtime_function(libc, "libc.so.6", "strlen", &length, &error));
    EXPECT_EQ(length("four"), 4u);

    decltype(&::strlen) absent = length;
    EXPECT_FALSE(cda_platform::bind_runtime_function(libc, "libc.so.6", "cda_no_such_function",
                                                     &absent, &error));
    EXPECT_EQ(error, "libc.so.6 has no function cda_no_such_function");
    EXPECT_EQ(absent, length) << "a function not found leaves the slot as it was";
    EXPECT_FALSE(cda_platform::bind_runtime_function(libc, "libc.so.6", "cda_no_such_function",
                                                     &absent, nullptr));
}

// A variable by its address, as a table of text is bound: what the slot points at is the
// library's own.
TEST(RuntimeLibrary, BindsAVariableOrSaysWhatIsMissing)
{
    std::string error;
    void *libc = cda_platform::load_runtime_library("libc.so.6", &error);
    ASSERT_NE(libc, nullptr) << error;
    FILE **out = nullptr;
    ASSERT_TRUE(cda_platform::bind_runtime_variable(libc, "libc.so.6", "stdout", &out, &error));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(*out, stdout);

    FILE **absent = out;
    EXPECT_FALSE(cda_platform::bind_runtime_variable(libc, "libc.so.6", "cda_no_such_variable",
                                                     &absent, &error));
    EXPECT_EQ(error, "libc.so.6 has no variable cda_no_such_variable");
    EXPECT_EQ(absent, out) << "a variable not found leaves the slot as it was";
}

}  // namespace
