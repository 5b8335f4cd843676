// RexxGetPackage: the six functions for `::requires 'tamwick' LIBRARY`,
// under the names the programs call them by.
#include "frame.h"
#include "oorexx_package.h"

namespace {

using namespace rexxgz::oorexx;

constexpr RoutineEntry kRoutines[] = {
#define ROUTINE(name, ordinal, rexx) classic_routine(rexx, name),
    TAMWICK_EXPORTS(ROUTINE)
#undef ROUTINE
    kLastRoutine,
};

constexpr PackageEntry kPackage = package_entry("tamwick", kRoutines);

}  // namespace

REXXGZ_PACKAGE_ENTRY { return &kPackage; }
