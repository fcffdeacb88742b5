#include "cdio_library.h"

#include "runtime_library.h"

namespace cda_platform {

#define CDA_CDIO_DEFINE(name) decltype(&::name) name = nullptr;
CDA_CDIO_FUNCTIONS(CDA_CDIO_DEFINE)
#undef CDA_CDIO_DEFINE

uint32_t *mmc_timeout_ms = nullptr;

namespace {

// The soname of the libcdio the layer was built against (CMake reads it from the library),
// so that the functions bound are the ones its headers declare.
constexpr char CDIO_LIBRARY[] = CDA_CDIO_SONAME;

void quiet_log(cdio_log_level_t, const char[]) {}

// The reason the library could not be had, or empty once everything is bound.
std::string bind_cdio()
{
    std::string why;
    void *library = load_runtime_library(CDIO_LIBRARY, &why);
    if (!library)
        return why;
#define CDA_CDIO_BIND(name)                                                                        \
    if (!bind_runtime_function(library, CDIO_LIBRARY, #name, &name, &why))                         \
        return why;
    CDA_CDIO_FUNCTIONS(CDA_CDIO_BIND)
#undef CDA_CDIO_BIND
    if (!bind_runtime_variable(library, CDIO_LIBRARY, "mmc_timeout_ms", &mmc_timeout_ms, &why))
        return why;
    cdio_log_set_handler(quiet_log);
    return {};
}

}  // namespace

bool load_cdio(std::string *error)
{
    static const std::string failure = bind_cdio();
    return failure.empty() || fail(error, failure);
}

}  // namespace cda_platform
