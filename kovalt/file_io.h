// The buffer sizes of kovalt's file functions, on the shared file layer.
#pragma once

#include "file.h"
#include "file_argument.h"
#include "frame.h"

#include <cstddef>

namespace kovalt {

// Copy size of the file functions: every read asks for this many bytes.
constexpr size_t kCopySize = 32768;

// Opens the source named by `arg` (read_file_name, then open_source); false
// when the name names no file or the file cannot be opened.
inline bool open_named_source(const RXSTRING& arg, Descriptor* fd, FileIdentity* info)
{
    FileName name;
    return read_file_name(arg, &name) && open_source(name.c_str(), fd, info);
}

}  // namespace kovalt
