// The call frame shared by the six exports: the arguments each accepts,
// result handling, status strings and the file functions' block.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "exports.h"
#include "for_packages.h"

#include <cstddef>

// The exports; Regina resolves the mixed-case entry names against these.
#define KOVALT_DECLARE(name, ordinal, rexx) REXXGZ_EXPORT ULONG APIENTRY name(REXXGZ_PARAMS);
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

// The argument counts each export accepts and the leading arguments it
// requires (begin_call); every export empties its result first.  The files
// are source, target and an optional level; the strings data and an optional
// level, or the member.
inline constexpr CallForm kDeflateFileCall{2, 3, 2, OnEntry::empty_result};
inline constexpr CallForm kInflateFileCall{2, 2, 2, OnEntry::empty_result};
inline constexpr CallForm kDeflateStringCall{1, 2, 1, OnEntry::empty_result};
inline constexpr CallForm kInflateStringCall{1, 1, 1, OnEntry::empty_result};

// Writes `status` as its digit into the result and accepts the call: "0"
// ok, "1" source, "2" target or no data, "4" finish.  The digit and its
// terminating zero go into the supplied buffer only when `room` holds both;
// otherwise the text gets storage of its own from RexxAllocateMemory.
ULONG report(PRXSTRING retstr, size_t room, Status status);

// The file functions move the data in blocks of this many bytes.
constexpr size_t kBlockSize = 32768;

}  // namespace kovalt
