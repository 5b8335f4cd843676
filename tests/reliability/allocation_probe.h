// The heap requests made in this process since reset(): the largest single
// one and their sum, for checking that a call allocates nothing out of
// proportion to its input.  Requests above a limit can be made to fail, as
// when memory runs out.
//
// The probe replaces malloc, calloc and realloc for the whole process (the
// dlopen'ed libraries, zlib and libregina included) and passes every request
// on to glibc.  Under a sanitizer, whose runtime owns the allocator, it is
// inactive; there the test sets a cap on single allocations instead.
#pragma once

#include <cstddef>
#include <string>

namespace probe {

bool active();
void reset();
size_t largest();
size_t total();
// Requests of more than `limit` bytes fail from now on; 0 lets all through.
void refuse_above(size_t limit);

// A limit as a row of a table: requests above `bytes` fail.
struct Limit {
    size_t bytes;
};

inline std::string row_name(const Limit& l) { return "Above" + std::to_string(l.bytes); }

}  // namespace probe
