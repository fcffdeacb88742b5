// Which terminals the status line erases with ESC [ K, by the TERM the user has; the
// others are written over with spaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal_io.h"

namespace cda_play {
namespace {

TEST(TerminalErases, ByTheFamilyTermNames)
{
    const struct {
        const char *term;
        bool erases;
    } cases[] = {
        {"xterm-256color", true}, {"screen.xterm", true},
        {"linux", true},          {"vt100", true},
        {"vt520", true},          {"vt52", false},
        {"vt52-basic", false},    {"vt50", false},
        {"dumb", false},          {"", false},
        {"adm3a", false},
    };
    const char *was = std::getenv("TERM");
    std::string saved = was ? was : "";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        setenv("TERM", c.term, 1);
        EXPECT_EQ(terminal_erases(), c.erases);
    }
    if (was)
        setenv("TERM", saved.c_str(), 1);
    else
        unsetenv("TERM");
}

}  // namespace
}  // namespace cda_play
