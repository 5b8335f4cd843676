// ooRexx's native package entry, for `::requires 'kovalt' LIBRARY`.
//
// ooRexx loads the library named on a ::requires ... LIBRARY line, calls its
// export RexxGetPackage and makes every routine of the table returned a
// routine of the requiring program, with no RxFuncAdd.  A classic routine
// has the SAA external-function signature, so the six exports serve as
// they are.  The few declarations of ooRexx's oorexxapi.h that this needs
// are repeated here, so that no ooRexx headers are needed to build; `make
// check-oorexx` compares them with ooRexx's own (tests/hosts).
#pragma once

#include "entry.h"

namespace rexxgz::oorexx {

inline constexpr int kPackageApi = 20081030;        // REXX_PACKAGE_API_NO
inline constexpr int kInterpreter400 = 0x00040000;  // REXX_INTERPRETER_4_0_0, the first with packages
inline constexpr int kClassicRoutine = 2;           // ROUTINE_CLASSIC_STYLE: the SAA signature

// RexxRoutineEntry.  A table ends with a row whose style is 0.
struct RoutineEntry {
    int style;
    int reserved1;
    const char* name;  // matched without regard to case
    RexxFunctionHandler* entry;
    int reserved2;
    int reserved3;
};

// RexxPackageEntry.  The loader and unloader take ooRexx's thread context;
// the packages need neither, nor methods.
struct PackageEntry {
    int size;
    int api_version;
    int required_version;  // 0, or the lowest interpreter version that may load it
    const char* name;
    const char* version;
    void(APIENTRY* loader)(void* thread_context);
    void(APIENTRY* unloader)(void* thread_context);
    const RoutineEntry* routines;
    const void* methods;
};

constexpr RoutineEntry classic_routine(const char* name, RexxFunctionHandler* entry)
{
    return {kClassicRoutine, 0, name, entry, 0, 0};
}

inline constexpr RoutineEntry kLastRoutine = {0, 0, nullptr, nullptr, 0, 0};

// The entry of package `name` whose routines are `routines`, ended by
// kLastRoutine.
constexpr PackageEntry package_entry(const char* name, const RoutineEntry* routines)
{
    return {sizeof(PackageEntry), kPackageApi, kInterpreter400, name, REXXGZ_VERSION,
            nullptr, nullptr, routines, nullptr};
}

}  // namespace rexxgz::oorexx

// ooRexx finds it by this exact name, and calls it with the RexxEntry
// convention (APIENTRY).
#define REXXGZ_PACKAGE_ENTRY \
    REXXGZ_EXPORT const rexxgz::oorexx::PackageEntry* APIENTRY RexxGetPackage(void)
