// What the file layer needs of the system, one file per platform:
// file/posix.cpp and file/win32.cpp.  Private to the file layer (file.cpp).
#pragma once

#include "file.h"

namespace rexxgz::file_system {

// open() of `name` with `flags` (O_CREAT with read and write permission):
// binary, not inherited, retried when a signal interrupts it.  On POSIX a
// name that reaches one of the process's own descriptors (file.h) sets
// `*inherited`, and gives a duplicate of that descriptor when it is open
// for the access `flags` ask, else -1; a name the call cannot tell that of
// fails.  The descriptor, or -1.
int open_name(const char* name, int flags, bool* inherited);

// The identity of the file open on `fd`; false when the system cannot tell.
bool identify(int fd, FileIdentity* identity);

// Cuts the regular file open on `fd` to no bytes; false on failure.
bool make_empty(int fd);

// A descriptor that keeps the regular file `made`, while `name` reaches it,
// from being freed and its identity given to another file (POSIX); -1 where
// none is had or needed.
int hold(const char* name, const FileIdentity& made);

// Removes the file `made` while `name` still reaches it and closes `fd`,
// a descriptor on it or -1.  On POSIX the name is checked before `fd` is
// closed, so that no other file can have taken the identity; on Windows
// the file is deleted through a handle checked to be it, once `fd` is
// closed (NTFS gives no identity twice).
void remove_made(const char* name, const FileIdentity& made, Descriptor* fd);

}  // namespace rexxgz::file_system
