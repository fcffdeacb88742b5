#include "discid_library.h"

#include "runtime_library.h"

namespace cda_play {

#define CDA_DISCID_DEFINE(name) decltype(&::name) name = nullptr;
CDA_DISCID_FUNCTIONS(CDA_DISCID_DEFINE)
#undef CDA_DISCID_DEFINE

namespace {

// The soname of the libdiscid the IDs were built against (CMake reads it from the library),
// so that the functions bound are the ones its headers declare.
constexpr char DISCID_LIBRARY[] = CDA_DISCID_SONAME;

// The reason the library could not be had, or empty once everything is bound.
std::string bind_discid()
{
    std::string why;
    void *library = cda_platform::load_runtime_library(DISCID_LIBRARY, &why);
    if (!library)
        return why;
#define CDA_DISCID_BIND(name)                                                                      \
    if (!cda_platform::bind_runtime_function(library, DISCID_LIBRARY, #name, &name, &why))         \
        return why;
    CDA_DISCID_FUNCTIONS(CDA_DISCID_BIND)
#undef CDA_DISCID_BIND
    return {};
}

}  // namespace

bool load_discid(std::string *error)
{
    static const std::string failure = bind_discid();
    return failure.empty() || cda_platform::fail(error, failure);
}

}  // namespace cda_play
