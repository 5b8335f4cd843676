// What the file layer needs of the system, one file per platform:
// file_posix.cpp and file_win32.cpp.
#pragma once

#include "file.h"

namespace rexxgz::file_system {

// Opens `name` with `access` (O_RDONLY, or O_WRONLY | O_CREAT with read and
// write permission): binary, not inherited.  On POSIX the name of one of the
// process's own streams (file.h) gives a duplicate of that descriptor
// instead, with `*inherited` set, when the descriptor is open for `access`.
// The descriptor, or -1.
int open_file(const char* name, int access, bool* inherited);

// The identity of the file open on `fd`, `rereadable` as `regular`; false
// when the system cannot tell.
bool identify(int fd, FileIdentity* identity);

// True when `fd` stands at offset 0 of its file.
bool at_start(int fd);

// Cuts the regular file open on `fd` to no bytes; false on failure.
bool make_empty(int fd);

}  // namespace rexxgz::file_system
