// How both packages declare their entry points.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

namespace rexxgz {

// What an entry point returns: the call is accepted, or it is incorrect and
// the interpreter raises error 40.
inline constexpr ULONG kAccepted = 0;
inline constexpr ULONG kIncorrectCall = 40;

}  // namespace rexxgz

// C names, visible from the library.  On Windows the module-definition file
// names the exports and their ordinals instead.
#if defined(_WIN32)
#define REXXGZ_EXPORT extern "C"
#else
#define REXXGZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The SAA external-function signature with the interpreter's calling
// convention: APIENTRY, which is __stdcall on 32-bit Windows (the callee
// pops its 20 bytes of arguments) and the platform's own convention elsewhere.
#define REXXGZ_ENTRY(name)                                                        \
    REXXGZ_EXPORT ULONG APIENTRY name([[maybe_unused]] PCSZ function, ULONG argc, \
                                      [[maybe_unused]] PRXSTRING argv,            \
                                      [[maybe_unused]] PCSZ queue, PRXSTRING retstr)
