// cda-mkdisc as the tests run it, and where they put its files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "scratch_dir.h"

namespace cda_test {

inline std::string work_path(const std::string &name)
{
    return (scratch_dir() / name).string();
}

// Its exit status for `args` (quoted by the caller), its output discarded.
inline int mkdisc(const std::string &args)
{
    std::string cmd = std::string("'") + CDA_MKDISC + "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace cda_test
