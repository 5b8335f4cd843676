// Opening and moving bytes for the file functions.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace tamwick {

// Both file functions move the data in blocks of this size.
inline constexpr size_t kCopySize = 4096;

// Opens an existing file for reading; -1 when it cannot be opened.
int open_source(const char* name);

// Opens the target for reading and writing, creating it if it does not
// exist, and empties it; -1 when it cannot be opened or emptied, or when it
// is the very file open as `source_fd` (same device and inode, whatever the
// path), which is then left untouched.
int open_target(const char* name, int source_fd);

// read() of up to `size` bytes, retried when interrupted: the count read,
// 0 at the end of the file, -1 on a read error.
ssize_t read_block(int fd, void* buffer, size_t size);

// Writes all `size` bytes; false when a write fails or takes no bytes.
bool write_block(int fd, const void* buffer, size_t size);

}  // namespace tamwick
