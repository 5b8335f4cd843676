// A file name argument of a REXX call, as the file layer takes it.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "holders.h"

#include <memory>

namespace rexxgz {

// A file name as the system takes it: the argument's bytes and a zero.
struct FileName {
    std::unique_ptr<char, Free> text;
    const char* c_str() const { return text.get(); }
};

// Copies the name held by `arg`, read within its length.  False when the
// argument is omitted, when its bytes hold a zero byte (such a name names
// no file, not even a shortened one), or when no memory is had.
bool read_file_name(const RXSTRING& arg, FileName* name);

}  // namespace rexxgz
