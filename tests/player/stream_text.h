// What the terminal tests' lines wrote: a temporary stream stands in for the terminal.
#pragma once

#include <cstdio>
#include <string>

namespace player_test {

// Everything written to `stream` so far; further writes go on at its end.
inline std::string written(std::FILE *stream)
{
    std::fflush(stream);
    long end = std::ftell(stream);
    std::string text(end > 0 ? static_cast<size_t>(end) : 0, '\0');
    std::rewind(stream);
    text.resize(std::fread(&text[0], 1, text.size(), stream));
    std::fseek(stream, 0, SEEK_END);
    return text;
}

// A tmpfile() closed at the end of the scope.
class temporary_stream {
public:
    temporary_stream() : stream_(std::tmpfile()) {}
    ~temporary_stream()
    {
        if (stream_)
            std::fclose(stream_);
    }
    temporary_stream(const temporary_stream &) = delete;
    temporary_stream &operator=(const temporary_stream &) = delete;
    std::FILE *get() const { return stream_; }
    std::string text() const { return written(stream_); }

private:
    std::FILE *stream_;
};

}  // namespace player_test
