// Opening and moving bytes for the file functions.
#pragma once

#include "frame.h"
#include "holders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace kovalt {

// Copy size of the file functions: every read asks for this many bytes.
constexpr size_t kCopySize = 32768;

// Opens the source named by `arg` for reading.  False when the name holds a
// zero byte or the file cannot be opened; `info` receives its identity.
bool open_source(const RXSTRING& arg, Fd* fd, struct stat* info);

// Opens the target named by `arg` for writing, creating it when missing, and
// empties it.  A target that is the source itself (same device and inode,
// whatever path reaches it) is refused before it is emptied, so that
// compressing a file onto itself cannot destroy it.  False on any failure.
bool open_target(const RXSTRING& arg, const struct stat& source, Fd* fd);

// read(2) of up to `size` bytes: the count, 0 at the end, -1 on failure.
ssize_t read_some(int fd, void* buf, size_t size);

// Writes all `size` bytes; false when the file takes fewer.
bool write_all(int fd, const void* buf, size_t size);

}  // namespace kovalt
