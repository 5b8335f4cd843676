// Result storage that the interpreter takes over.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstddef>

namespace rexxgz {

// Storage of `size` bytes from RexxAllocateMemory, or null.  A size that
// the interpreter's length type cannot describe is refused like want of
// memory: a result is never truncated.
char* rexx_allocate(size_t size);

// Hands `block` (from rexx_allocate) to the interpreter as the result.
ULONG hand_over(PRXSTRING retstr, char* block, size_t length);

}  // namespace rexxgz
