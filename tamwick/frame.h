// The call frame that all six entry points share: the SAA external-function
// signature, the return values, and how results are handed to Regina.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "entry.h"
#include "exports.h"
#include "for_packages.h"
#include "holders.h"
#include "status.h"

#include <cstddef>

// The exports; Regina resolves the mixed-case entry names against these.
#define TAMWICK_DECLARE(name, ordinal, rexx) REXXGZ_ENTRY(name);
TAMWICK_EXPORTS(TAMWICK_DECLARE)
#undef TAMWICK_DECLARE

namespace tamwick {

// The REXX name of each export, under the export's own name:
// rexx_name::TMWKFILE is "TmwkFile".
namespace rexx_name {
#define TAMWICK_REXX_NAME(name, ordinal, rexx) inline constexpr char name[] = rexx;
TAMWICK_EXPORTS(TAMWICK_REXX_NAME)
#undef TAMWICK_REXX_NAME
}  // namespace rexx_name

// The names the packages take from the shared layer (for_packages.h).
using namespace rexxgz::for_packages;

// The workers take two arguments at least; fewer is an incorrect call that
// leaves retstr exactly as passed.
inline constexpr ULONG kWorkerMinArgs = 2;

// Sets the file function's result: the empty string for Status::ok (a zero
// byte at the start of the supplied buffer), "1" for Status::source, "2"
// for Status::target and Status::finish.  The status goes into
// the supplied buffer when it holds the character and a zero byte, else into
// new storage.  Returns kAccepted, or kIncorrectCall when no storage is had.
ULONG set_status_result(PRXSTRING retstr, Status status);


}  // namespace tamwick
