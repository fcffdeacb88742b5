#include "alsa_library.h"

#include "runtime_library.h"

namespace cda_play {

#define CDA_ALSA_DEFINE(name) decltype(&::name) name = nullptr;
CDA_ALSA_FUNCTIONS(CDA_ALSA_DEFINE)
#undef CDA_ALSA_DEFINE

namespace {

constexpr char ALSA_LIBRARY[] = CDA_ALSA_SONAME;  // the one built against

// The reason the library could not be had, or empty once every function is bound.
std::string bind_alsa()
{
    std::string why;
    void *library = cda_platform::load_runtime_library(ALSA_LIBRARY, &why);
    if (!library)
        return why;
#define CDA_ALSA_BIND(name)                                                                        \
    if (!cda_platform::bind_runtime_function(library, ALSA_LIBRARY, #name, &name, &why))           \
        return why;
    CDA_ALSA_FUNCTIONS(CDA_ALSA_BIND)
#undef CDA_ALSA_BIND
    return {};
}

}  // namespace

bool load_alsa(std::string *error)
{
    static const std::string failure = bind_alsa();
    return failure.empty() || cda_platform::fail(error, failure);
}

}  // namespace cda_play
