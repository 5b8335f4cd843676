// RexxGetPackage: the six functions for `::requires 'tamwick' LIBRARY`,
// under the names the programs call them by.
#include "frame.h"
#include "oorexx_package.h"

namespace {

using namespace rexxgz::oorexx;

constexpr RoutineEntry kRoutines[] = {
    classic_routine("DetmwkFile", DETMWKFILE),
    classic_routine("TmwkString", TMWKSTRING),
    classic_routine("TmwkLoadFuncs", TMWKLOADFUNCS),
    classic_routine("TmwkFile", TMWKFILE),
    classic_routine("DetmwkString", DETMWKSTRING),
    classic_routine("TmwkUnloadFuncs", TMWKUNLOADFUNCS),
    kLastRoutine,
};

constexpr PackageEntry kPackage = package_entry("tamwick", kRoutines);

}  // namespace

REXXGZ_PACKAGE_ENTRY { return &kPackage; }
