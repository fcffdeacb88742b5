// A system library loaded when what it serves is first used rather than when the program
// starts (POSIX builds): a run that reads no sound file, plays nothing and writes no FLAC
// maps none of libsndfile, with the codecs it pulls in, libasound and libFLAC. Each user
// lists the functions (and variables) it uses and binds them all at once, so a library that
// lacks one is refused as a whole.
#pragma once

#include <dlfcn.h>

#include <string>

#include "failure.h"

namespace cda_platform {

// The library `soname` (the name its package installs, such as "libasound.so.2"), loaded
// for the rest of the process, or none with the loader's reason.
inline void *load_runtime_library(const char *soname, std::string *error)
{
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        fail(error, why ? why : std::string("cannot load ") + soname);
    }
    return library;
}

// The address of the symbol `name` (a `kind`, "function" or "variable") of a loaded
// library, or none with a reason naming both.
inline void *runtime_symbol(void *library, const char *soname, const char *kind, const char *name,
                            std::string *error)
{
    dlerror();
    void *address = dlsym(library, name);
    if (!address)
        fail(error, std::string(soname) + " has no " + kind + " " + name);
    return address;
}

// The function `name` of a loaded library into *slot, or false with a reason naming both.
template <typename Function>
bool bind_runtime_function(void *library, const char *soname, const char *name, Function **slot,
                           std::string *error)
{
    void *address = runtime_symbol(library, soname, "function", name, error);
    if (address)
        *slot = reinterpret_cast<Function *>(address);
    return address != nullptr;
}

// The variable `name` of a loaded library, by its address, into *slot (an array's first
// element, for a table), or false with a reason naming both.
template <typename Object>
bool bind_runtime_variable(void *library, const char *soname, const char *name, Object **slot,
                           std::string *error)
{
    void *address = runtime_symbol(library, soname, "variable", name, error);
    if (address)
        *slot = static_cast<Object *>(address);
    return address != nullptr;
}

// The library `soname` loaded and `bind(library, &reason)` run on it once for the process:
// true where both succeeded, else false with the reason, the first call's at every call.
// `Bind` is a lambda of the caller's own (each a type of its own), so that every library
// keeps its own answer.
template <typename Bind>
bool load_runtime_library_once(const char *soname, Bind bind, std::string *error)
{
    static const std::string failure = [soname, &bind] {
        std::string why;
        void *library = load_runtime_library(soname, &why);
        return library && bind(library, &why) ? std::string() : why;
    }();
    return failure.empty() || fail(error, failure);
}

}  // namespace cda_platform
