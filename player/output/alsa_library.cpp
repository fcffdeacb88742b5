/*
 * Defines the pointers through which libasound is called, and fills them from the library at run
 * time.
 */
#include "alsa_library.h"

#include "runtime_library.h"

namespace cda_play {

// The types come from the library's own header; each pointer is null until load_alsa binds it.
#define CDA_ALSA_DEFINE(name) decltype(&::name) name = nullptr;
CDA_ALSA_FUNCTIONS(CDA_ALSA_DEFINE)
#undef CDA_ALSA_DEFINE

namespace {

constexpr char ALSA_LIBRARY[] = CDA_ALSA_SONAME;  // the one built against

}  // namespace

bool load_alsa(std::string *error)
{
    auto bind = [](void *library, std::string *why) {
#define CDA_ALSA_BIND(name)                                                                        \
    &&cda_platform::bind_runtime_function(library, ALSA_LIBRARY, #name, &name, why)
        // Expands to true && bind && bind and so on, so the first failure ends the binding.
        return true CDA_ALSA_FUNCTIONS(CDA_ALSA_BIND);
#undef CDA_ALSA_BIND
    };
    return cda_platform::load_runtime_library_once(ALSA_LIBRARY, bind, error);
}

}  // namespace cda_play
