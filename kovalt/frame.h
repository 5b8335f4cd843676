// The call frame shared by the six exports: result handling, status strings,
// argument access and the level rules.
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
#define KOVALT_DECLARE(name, ordinal, rexx) REXXGZ_ENTRY(name);
KOVALT_EXPORTS(KOVALT_DECLARE)
#undef KOVALT_DECLARE

namespace kovalt {

// The REXX name of each export, under the export's own name:
// rexx_name::KVTLOADFUNCS is "kvtLoadFuncs".
namespace rexx_name {
#define KOVALT_REXX_NAME(name, ordinal, rexx) inline constexpr char name[] = rexx;
KOVALT_EXPORTS(KOVALT_REXX_NAME)
#undef KOVALT_REXX_NAME
}  // namespace rexx_name

// The names the packages take from the shared layer (for_packages.h).
using namespace rexxgz::for_packages;


// Empties the result before anything else is looked at and gives back the size
// of the buffer the interpreter supplied (0 when it supplied none).
size_t begin_call(PRXSTRING retstr);

// Writes `status` as its digit ("0", "1", "2" or "4") into the result and
// accepts the call.  The digit and
// its terminating zero go into the supplied buffer only when `room` holds both;
// otherwise the text gets storage of its own from RexxAllocateMemory.
ULONG report(PRXSTRING retstr, size_t room, Status status);

inline bool present(const RXSTRING& arg) { return arg.strptr != nullptr; }

// Level of the file functions: an omitted argument is level 6, otherwise the
// first character must be a digit and is the level; false means incorrect call.
bool file_level(const RXSTRING& arg, int* level);

// Level of kvtDeflateString: the value of the run of leading digits; a value
// too large for int becomes one that zlib refuses.  False means incorrect call.
bool string_level(const RXSTRING& arg, int* level);

constexpr int kDefaultLevel = 6;

}  // namespace kovalt
