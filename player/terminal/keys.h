// The player's keys on a terminal: bytes as typed, escape sequences of the arrows included.
#pragma once

#include <cstddef>
#include <string>

namespace cda_play {

enum class key { none, pause, back, forward, next, previous, quit };

// Bytes as a terminal sends them, turned into keys.
class key_decoder {
public:
    void feed(const char *bytes, size_t size) { pending_.append(bytes, size); }
    // The next key of what was fed; none where no whole key is there yet. A sequence that
    // has only begun waits for its rest.
    key next();

private:
    std::string pending_;
};

// The keys typed on standard input.
class key_reader {
public:
    // The next key typed, none where nothing (or nothing the player knows) was typed.
    key poll();

private:
    key_decoder decoder_;
};

}  // namespace cda_play
