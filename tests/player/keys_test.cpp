// The player's keys from the bytes a terminal sends, the arrows' escape sequences included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.h"

namespace {

using cda_play::key;

const char *name_of(key k)
{
    switch (k) {
    case key::none:
        return "none";
    case key::pause:
        return "pause";
    case key::back:
        return "back";
    case key::forward:
        return "forward";
    case key::next:
        return "next";
    case key::previous:
        return "previous";
    case key::quit:
        return "quit";
    }
    return "?";
}

// The keys that each feed in turn gives, taken until the decoder has no more: "pause quit".
std::vector<std::string> keys_of(const std::vector<std::string> &feeds)
{
    cda_play::key_decoder decoder;
    std::vector<std::string> shown;
    for (const std::string &bytes : feeds) {
        decoder.feed(bytes.data(), bytes.size());
        std::string keys;
        // More calls than there are bytes: a decoder that never runs dry fails here.
        for (size_t n = 0; n <= bytes.size() + 1; ++n) {
            key k = decoder.next();
            if (k == key::none)
                break;
            keys += (keys.empty() ? "" : " ") + std::string(name_of(k));
        }
        shown.push_back(keys);
    }
    return shown;
}

}  // namespace

TEST(Keys, BytesBecomeTheKeysTheyStandFor)
{
    struct row {
        const char *what;
        std::vector<std::string> feeds;
        std::vector<std::string> keys;  // of each feed
    } rows[] = {
        {"nothing", {""}, {""}},
        {"plain keys", {" qnp"}, {"pause quit next previous"}},
        {"plain keys in upper case", {"QNP"}, {"quit next previous"}},
        {"unknown bytes are skipped", {"xyz\r\n\t1 f"}, {"pause"}},
        {"a NUL is skipped", {std::string("\0q", 2)}, {"quit"}},
        {"UTF-8 and high bytes are skipped",
         {"\xc3\xa9\xff"
          "n"},
         {"next"}},
        {"the arrows in both modes", {"\x1b[C\x1b[D\x1bOC\x1bOD"}, {"forward back forward back"}},
        {"a lone Esc before a key", {"\x1bq"}, {"quit"}},
        {"a lone Esc before a space", {"\x1b "}, {"pause"}},
        {"two Escs before an arrow", {"\x1b\x1b[C"}, {"forward"}},
        {"a lone Esc, then a key", {"\x1b", "n"}, {"", "next"}},
        {"a key, then a lone Esc waits", {"q\x1b", "[D"}, {"quit", "back"}},
        {"an arrow in two feeds", {"\x1b[", "C"}, {"", "forward"}},
        {"an arrow in three feeds", {"\x1b", "O", "D"}, {"", "", "back"}},
        {"an arrow's rest with a key", {"\x1b[", "Cp"}, {"", "forward previous"}},
        {"up and down are no keys", {"\x1b[A\x1b[Bq"}, {"quit"}},
        {"F1's final P is no key", {"\x1bOPn"}, {"next"}},
        {"a longer sequence is skipped", {"\x1b[1;5C\x1b[2~q"}, {"quit"}},
        {"keys around an arrow", {" \x1b[Cq"}, {"pause forward quit"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(keys_of(r.feeds), r.keys);
    }
}

// A key decoder keeps what it was fed until it is asked: several keys come out one per call.
TEST(Keys, OneKeyACall)
{
    cda_play::key_decoder decoder;
    decoder.feed("qn", 2);
    EXPECT_EQ(decoder.next(), key::quit);
    EXPECT_EQ(decoder.next(), key::next);
    EXPECT_EQ(decoder.next(), key::none);
    EXPECT_EQ(decoder.next(), key::none);
}
