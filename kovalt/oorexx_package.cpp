// RexxGetPackage: the six functions for `::requires 'kovalt' LIBRARY`.
#include "frame.h"
#include "oorexx_package.h"

namespace {

using namespace rexxgz::oorexx;

// The table pairs each name a Rexx program calls with its exported entry point and ends with
// kLastRoutine; the package entry returns kPackage's address, so table and package need static
// storage.
constexpr RoutineEntry kRoutines[] = {
    classic_routine("kvtLoadFuncs", KVTLOADFUNCS),
    classic_routine("kvtDeflateFile", KVTDEFLATEFILE),
    classic_routine("kvtInflateFile", KVTINFLATEFILE),
    classic_routine("kvtUnloadFuncs", KVTUNLOADFUNCS),
    classic_routine("kvtDeflateString", KVTDEFLATESTRING),
    classic_routine("kvtInflateString", KVTINFLATESTRING),
    kLastRoutine,
};

constexpr PackageEntry kPackage = package_entry("kovalt", kRoutines);

}  // namespace

REXXGZ_PACKAGE_ENTRY { return &kPackage; }
