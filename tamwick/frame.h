// The call frame that all six entry points share: the SAA external-function
// signature, the return values, and how results are handed to Regina.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "entry.h"
#include "exports.h"
#include "holders.h"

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

// The shared layer: holders, file layer, gzip format, result storage.
using namespace rexxgz;

inline constexpr ULONG kAccepted = 0;
inline constexpr ULONG kIncorrectCall = 40;  // Regina raises error 40

// The workers take two arguments at least; fewer is an incorrect call that
// leaves retstr exactly as passed.
inline constexpr ULONG kWorkerMinArgs = 2;

// Outcome of a file function, returned as its result text.
enum class FileStatus : char {
    ok = 0,           // "" : the whole file was converted
    source = '1',     // "1": source cannot be opened or read, or damaged data
    target = '2',     // "2": target cannot be created, written or finished
};

// Sets the file function's result: the empty string (a zero byte at the start
// of the supplied buffer) or the one-character status.  The status goes into
// the supplied buffer when it holds the character and a zero byte, else into
// new storage.  Returns kAccepted, or kIncorrectCall when no storage is had.
ULONG set_status_result(PRXSTRING retstr, FileStatus status);

// The frame of both file functions: two name arguments, then `work` on the
// names, whose status becomes the result.
ULONG run_file_function(ULONG argc, PRXSTRING argv, PRXSTRING retstr,
                        FileStatus (*work)(const char* source, const char* target));

}  // namespace tamwick
