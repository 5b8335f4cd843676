// RexxGetPackage: the six functions for `::requires 'kovalt' LIBRARY`.
#include "frame.h"
#include "oorexx_package.h"

namespace {

using namespace rexxgz::oorexx;

constexpr RoutineEntry kRoutines[] = {
#define ROUTINE(name, ordinal, rexx) classic_routine(rexx, name),
    KOVALT_EXPORTS(ROUTINE)
#undef ROUTINE
    kLastRoutine,
};

constexpr PackageEntry kPackage = package_entry("kovalt", kRoutines);

}  // namespace

REXXGZ_PACKAGE_ENTRY { return &kPackage; }
