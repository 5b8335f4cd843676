// Result storage that the interpreter takes over.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstddef>
#include <limits>

namespace rexxgz {

// The longest result an RXSTRING's length can describe.  ULONG is 32 bits
// on Windows, for 64-bit programs too.
constexpr size_t kMaxResult = std::numeric_limits<ULONG>::max();

// Storage of `size` bytes from RexxAllocateMemory, or null.  A size above
// kMaxResult is refused like want of memory: a result is never truncated.
char* rexx_allocate(size_t size);

// Sets the result to the `n` characters at `text`: in the supplied buffer
// when its `room` holds them and a zero byte, else in new storage.  False,
// with the result untouched, when no storage can be had.
bool set_text_result(PRXSTRING retstr, size_t room, const char* text, size_t n);

// Hands `block` (from rexx_allocate) to the interpreter as the result; the
// entry point then returns kAccepted.
void hand_over(PRXSTRING retstr, char* block, size_t length);

}  // namespace rexxgz
