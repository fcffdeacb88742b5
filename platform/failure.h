// The one error contract of the device layer, written for the player to follow too:
// - A function that can fail returns false (or no drive, no source: a null pointer) and
//   writes why through fail() into a `std::string *error`, a parameter always named `error`.
// - Every `error` may be null, where the caller wants no reason; so may a `notes` pointer,
//   which collects what is worth telling though the call succeeded.
// - Out-parameters, what a call gives back besides its result, are pointers, never
//   references, so that `f(x, &value, &error)` shows at the call what it writes. A reference
//   that is not const is only the object a call works on (a drive it reads, the state of a
//   parse it adds to).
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
