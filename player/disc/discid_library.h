// The functions of libdiscid that the disc's IDs use, loaded with the library when an ID is
// first made (load_discid) rather than when cda-play starts: a play, or a rip or a listing
// of no disc, never maps it. They are declared here in cda_play under the library's own
// names, so that in disc_id.cpp they hide the library's declarations and its calls read as
// calls of the library itself.
#pragma once

#include <discid/discid.h>

#include <string>

// Every function the IDs call, as X(name).
#define CDA_DISCID_FUNCTIONS(X)                                                                    \
    X(discid_new)                                                                                  \
    X(discid_free)                                                                                 \
    X(discid_put)                                                                                  \
    X(discid_get_id)                                                                               \
    X(discid_get_submission_url)

namespace cda_play {

// Loads the library and binds every function once for the process: false, with the reason
// each time, where it is missing or lacks one of them. Nothing else here may be used
// before it has succeeded.
bool load_discid(std::string *error);

#define CDA_DISCID_DECLARE(name) extern decltype(&::name) name;
CDA_DISCID_FUNCTIONS(CDA_DISCID_DECLARE)
#undef CDA_DISCID_DECLARE

}  // namespace cda_play
