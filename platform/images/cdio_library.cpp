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

}  // namespace

bool load_cdio(std::string *error)
{
    auto bind = [](void *library, std::string *why) {
#define CDA_CDIO_BIND(name) &&bind_runtime_function(library, CDIO_LIBRARY, #name, &name, why)
        bool bound =
            true CDA_CDIO_FUNCTIONS(CDA_CDIO_BIND) &&
            bind_runtime_variable(library, CDIO_LIBRARY, "mmc_timeout_ms", &mmc_timeout_ms, why);
#undef CDA_CDIO_BIND
        if (bound)
            cdio_log_set_handler(quiet_log);
        return bound;
    };
    return load_runtime_library_once(CDIO_LIBRARY, bind, error);
}

}  // namespace cda_platform
