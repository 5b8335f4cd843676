// The gzip file readers' target side: decoded bytes gathered in one buffer
// and written in whole blocks, the target opened only once there is one.
#pragma once

#include "file.h"

#include <cstddef>

namespace rexxgz {

// The output is gathered in a buffer of this many bytes, a multiple of both
// packages' blocks, and written when it is full: as for the source's
// reads, pieces of 256 KiB cost less than 64 KiB ones.
constexpr size_t kOutput = 256 * 1024;

// The target and the decoded bytes not yet written, buf[0, filled).
struct Output {
    const char* name = nullptr;
    const FileIdentity* source = nullptr;
    Descriptor fd;
    FileIdentity made;  // the regular file this call created or emptied
    unsigned char* buf = nullptr;
    size_t filled = 0;
    size_t block = 0;  // the target is kept in blocks of this many bytes
};

// Opens the target where it is not open yet (open_target); false on
// failure.
bool output_open(Output* out);

// Writes the first `size` bytes held, the target opened first where there
// are any; what is held after them is dropped.  False on failure.
bool output_write(Output* out, size_t size);

}  // namespace rexxgz
