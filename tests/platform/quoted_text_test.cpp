/*
 * Runs one table of texts through escape_controls and quoted_text, so that both are held to the
 * same expected form, the second with single quotes around it.
 */
#include "quoted_text.h"

#include <gtest/gtest.h>

namespace cda_platform {
namespace {

TEST(QuotedText, ControlBytesAreShownEscaped)
{
    struct text_case {
        const char *name;
        // A std::string, not a pointer, because one case holds a NUL: its explicit length of 8
        // counts a, LF, b, tab, c, NUL, d and DEL, where a C string would end after c.
        std::string text;
        const char *shown;
    };
    // clang-format off
    const text_case cases[] = {
        {"plain text and a Windows path", "C:\\Music\\disc 1.bin", "C:\\Music\\disc 1.bin"},
        {"a screen-clearing escape", "TRACK \x1b[2J", "TRACK \\x1b[2J"},
        {"a stray carriage return", "disc.bin\r", "disc.bin\\r"},
        {"line feed, tab, NUL and DEL", std::string("a\nb\tc\0d\x7f", 8), "a\\nb\\tc\\x00d\\x7f"},
        {"UTF-8 letters pass", "Bj\xc3\xb6rk \xe2\x99\xaa \xf0\x9f\x8e\xb5", "Bj\xc3\xb6rk \xe2\x99\xaa \xf0\x9f\x8e\xb5"},
        {"a C1 control (CSI) in UTF-8", "a\xc2\x9b" "2Jb", "a\\xc2\\x9b2Jb"},
        {"a lone 8-bit CSI", "a\x9b" "2J", "a\\x9b2J"},
        {"Latin-1, not UTF-8", "caf\xe9", "caf\\xe9"},
        {"a sequence cut at the end", "x\xe2\x99", "x\\xe2\\x99"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    // clang-format on
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes that form no valid UTF-8 are expected one by one as \x and two hex digits.
        EXPECT_EQ(escape_controls(c.text), c.shown);
        EXPECT_EQ(quoted_text(c.text), std::string("'") + c.shown + "'");
    }
}

}  // namespace
}  // namespace cda_platform
