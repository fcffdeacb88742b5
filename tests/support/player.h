// cda-play's own code run in the test's process, with the built module, over the drives
// the test mounted itself: for what no disc image can do on demand (fail in mid-track,
// hold a data track, shrink while mounted).
#pragma once

#include <string>
#include <vector>

namespace cda_test {

struct play_result {
    int status;
    std::string out;
    std::string err;
};

// cda-play with `args` (the program's name and --plugin come first): its exit status and
// what it wrote to its standard output and error.
play_result run_player(const std::vector<std::string> &args);

}  // namespace cda_test
