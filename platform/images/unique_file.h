// A C stream closed when it goes out of scope, on every path.
#pragma once

#include <cstdio>
#include <memory>

namespace cda_platform {

struct file_closer {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using unique_file = std::unique_ptr<std::FILE, file_closer>;

}  // namespace cda_platform
