// The player's keys on a terminal: bytes as typed, escape sequences of the arrows included.
#pragma once

#include <cstddef>
#include <string>

namespace cda_play {

enum class key { none, pause, back, forward, next, previous, quit };

class key_reader {
public:
    // The next key typed, none where nothing (or nothing the player knows) was typed.
    key poll();

private:
    std::string pending_;
};

}  // namespace cda_play
