// The name under which Windows shows a track of the disc in a drive: "D:\Track02.cda".
#pragma once

#include <cstdio>
#include <string>

namespace cda_test {

inline std::string track_path(int number, char drive = 'D')
{
    char name[32];
    std::snprintf(name, sizeof name, "%c:\\Track%02d.cda", drive, number);
    return name;
}

}  // namespace cda_test
