// The call frame that all six entry points share: the SAA external-function
// signature, the return values, and how results are handed to Regina.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "exports.h"
#include "for_packages.h"

#include <cstddef>

// The exports; Regina resolves the mixed-case entry names against these.
#define TAMWICK_DECLARE(name, ordinal, rexx) REXXGZ_EXPORT ULONG APIENTRY name(REXXGZ_PARAMS);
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

// The argument counts each export accepts and the leading arguments it
// requires (begin_call).  The loader and unloader take none and empty the
// result first.  The workers take two or more, and a call they refuse leaves
// retstr exactly as passed: the file functions require their two names and
// ignore what follows, the string functions require every argument, since
// each in turn supplies the data.
inline constexpr CallForm kFileCall{2, kAnyCount, 2, OnEntry::keep_result};
inline constexpr CallForm kStringCall{2, kAnyCount, kAnyCount, OnEntry::keep_result};

// Sets the file function's result: the empty string for Status::ok (a zero
// byte at the start of the supplied buffer), "1" for Status::source, "2"
// for Status::target and Status::finish.  The status goes into the supplied
// buffer of `room` bytes when it holds the character and a zero byte, else
// into new storage.  Returns kAccepted, or kIncorrectCall when no storage is
// had.
ULONG report(PRXSTRING retstr, size_t room, Status status);

// Both file functions move the data in blocks of this many bytes.
inline constexpr size_t kBlockSize = 4096;

}  // namespace tamwick
