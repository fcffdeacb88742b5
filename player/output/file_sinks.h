// The sinks that are a file as it is given or nothing at all: --raw and --null.
#pragma once

#include <string>

#include "output_file.h"
#include "sink.h"

namespace cda_play {

// The packets' bytes exactly as the module delivers them.
class raw_sink : public sink {
public:
    explicit raw_sink(std::string path) : path_(std::move(path)) {}
    bool open(std::string *error) { return file_.open(path_, error); }

    bool takes_packets() const override { return true; }
    bool write_packet(const uint8_t *bytes, size_t size, std::string *error) override
    {
        return file_.write(bytes, size, error);
    }
    bool close(std::string *error) override { return file_.close(error); }
    bool publish(std::string *error) override { return file_.publish(error); }

private:
    std::string path_;
    output_file file_;
};

// Decoded and discarded, for scripts and --null: every sink's defaults.
class null_sink : public sink {};

}  // namespace cda_play
