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

}  // namespace

bool load_discid(std::string *error)
{
    auto bind = [](void *library, std::string *why) {
#define CDA_DISCID_BIND(name)                                                                      \
    &&cda_platform::bind_runtime_function(library, DISCID_LIBRARY, #name, &name, why)
        return true CDA_DISCID_FUNCTIONS(CDA_DISCID_BIND);
#undef CDA_DISCID_BIND
    };
    return cda_platform::load_runtime_library_once(DISCID_LIBRARY, bind, error);
}

}  // namespace cda_play
