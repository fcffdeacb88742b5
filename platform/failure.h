// How the device layer says why something failed, one way throughout: a function that can
// fail returns false (or no drive, or no source) and writes the reason into its
// `std::string *error` (or `*reason`, `*why`) through fail(). Every such pointer may be
// null, where the caller wants no reason. Out-parameters that always get a value when the
// call succeeds are references; optional ones (errors, notes) are pointers.
#pragma once

#include <string>

namespace cda_platform {

// Writes `reason` where the caller asked for one: false, for `return fail(...)`.
inline bool fail(std::string *error, const std::string &reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace cda_platform
