// What follows the last gzip member of a file.  zlib's gzip reader takes the
// bytes 1F 8B after a member for the start of another and ends silently at
// anything else; zero bytes there are padding, any other byte is damage.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rexxgz {

// True when the bytes of `fd` from `offset` to its end are all zeros (none
// at all included), read through `scratch` of `size` bytes: with read_at, or
// from where the descriptor stands when `offset` is -1 (a pipe or device).
bool zeros_from(int fd, int64_t offset, unsigned char* scratch, size_t size);

// True when nothing but zero bytes follows the last member of the gzip file
// `fd`: its members are walked from offset 0 with inflate, output dropped,
// by the reader's rule above.  False as well when a read fails or a member
// does not end.  Reads with read_at, through `in` of `size` bytes.
bool members_end_clean(int fd, unsigned char* in, size_t size);

}  // namespace rexxgz
