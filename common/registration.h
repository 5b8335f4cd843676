// The loader and unloader of a package (kvtLoadFuncs, TmwkUnloadFuncs...):
// registration of the package's functions with the interpreter, or the end
// of it, for a call of no arguments.
#pragma once

#include "entry.h"
#include "saa.h"

#include <cstddef>

namespace rexxgz {

// What a loader and an unloader accept: no argument; the result is emptied
// whether or not the call is accepted.
inline constexpr CallForm kRegistrationCall{0, 0, 0, OnEntry::empty_result};

// Registers each of `names`, in order, as the REXX name of the export of the
// same name in `module`, or drops each registration.  Refusals (a name
// already registered, no interpreter running) are not looked at: every
// name is tried.  kAccepted, or kIncorrectCall for a call with arguments.
template <size_t N>
ULONG load_functions(ULONG argc, const RXSTRING* argv, PRXSTRING retstr,
                     const char* const (&names)[N], PCSZ module)
{
    if (!begin_call(kRegistrationCall, argc, argv, retstr, nullptr))
        return kIncorrectCall;
    for (const char* name : names)
        saa_register(name, module, name);
    return kAccepted;
}

template <size_t N>
ULONG unload_functions(ULONG argc, const RXSTRING* argv, PRXSTRING retstr,
                       const char* const (&names)[N])
{
    if (!begin_call(kRegistrationCall, argc, argv, retstr, nullptr))
        return kIncorrectCall;
    for (const char* name : names)
        saa_deregister(name);
    return kAccepted;
}

}  // namespace rexxgz
