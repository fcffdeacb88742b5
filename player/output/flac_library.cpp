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

// The reason the library could not be had, or empty once everything is bound.
std::string bind_flac()
{
    std::string why;
    void *library = cda_platform::load_runtime_library(FLAC_LIBRARY, &why);
    if (!library)
        return why;
#define CDA_FLAC_BIND(name)                                                                        \
    if (!cda_platform::bind_runtime_function(library, FLAC_LIBRARY, #name, &name, &why))           \
        return why;
    CDA_FLAC_FUNCTIONS(CDA_FLAC_BIND)
#undef CDA_FLAC_BIND
#define CDA_FLAC_BIND_TABLE(name)                                                                  \
    if (!cda_platform::bind_runtime_variable(library, FLAC_LIBRARY, #name, &name, &why))           \
        return why;
    CDA_FLAC_TABLES(CDA_FLAC_BIND_TABLE)
#undef CDA_FLAC_BIND_TABLE
    return {};
}

}  // namespace

bool load_flac(std::string *error)
{
    static const std::string failure = bind_flac();
    return failure.empty() || cda_platform::fail(error, failure);
}

}  // namespace cda_play
