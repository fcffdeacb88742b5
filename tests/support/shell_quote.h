// One word of a shell command: `arg` single-quoted, its own quotes kept.
#pragma once

#include <string>

namespace cda_test {

inline std::string quote(const std::string &arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace cda_test
