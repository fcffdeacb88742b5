#include "flac_library.h"

#include "runtime_library.h"

namespace cda_play {

#define CDA_FLAC_DEFINE(name) decltype(&::name) name = nullptr;
CDA_FLAC_FUNCTIONS(CDA_FLAC_DEFINE)
#undef CDA_FLAC_DEFINE

#define CDA_FLAC_DEFINE_TABLE(name) const char *const *name = nullptr;
CDA_FLAC_TABLES(CDA_FLAC_DEFINE_TABLE)
#undef CDA_FLAC_DEFINE_TABLE

namespace {

// The soname of the libFLAC the sink was built against (CMake reads it from the library),
// so that the functions bound are the ones its headers declare.
constexpr char FLAC_LIBRARY[] = CDA_FLAC_SONAME;

}  // namespace

bool load_flac(std::string *error)
{
    auto bind = [](void *library, std::string *why) {
#define CDA_FLAC_BIND(name)                                                                        \
    &&cda_platform::bind_runtime_function(library, FLAC_LIBRARY, #name, &name, why)
#define CDA_FLAC_BIND_TABLE(name)                                                                  \
    &&cda_platform::bind_runtime_variable(library, FLAC_LIBRARY, #name, &name, why)
        return true CDA_FLAC_FUNCTIONS(CDA_FLAC_BIND) CDA_FLAC_TABLES(CDA_FLAC_BIND_TABLE);
#undef CDA_FLAC_BIND
#undef CDA_FLAC_BIND_TABLE
    };
    return cda_platform::load_runtime_library_once(FLAC_LIBRARY, bind, error);
}

}  // namespace cda_play
