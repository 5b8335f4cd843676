// The largest single heap request made in this process since reset(), for
// checking that a call allocates nothing out of proportion to its input.
//
// The probe replaces malloc, calloc and realloc for the whole process (the
// dlopen'ed libraries, zlib and libregina included) and passes every request
// on to glibc.  Under a sanitizer, whose runtime owns the allocator, it is
// inactive; there the test sets a cap on single allocations instead.
#pragma once

#include <cstddef>

namespace probe {

bool active();
void reset();
size_t largest();

}  // namespace probe
