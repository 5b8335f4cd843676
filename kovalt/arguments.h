// Reading kovalt's arguments, each within its RXSTRING length.
#pragma once

#include "frame.h"

namespace kovalt {

constexpr int kDefaultLevel = 6;

// Level of the file functions: an omitted argument is level 6, otherwise the
// first character must be a digit and is the level; false means incorrect call.
bool file_level(const RXSTRING& arg, int* level);

// Level of kvtDeflateString: the value of the run of leading digits; a value
// too large for int becomes one that zlib refuses.  False means incorrect call.
bool string_level(const RXSTRING& arg, int* level);

// Opens the source named by `arg` (read_file_name, then open_source); false
// when the name names no file or the file cannot be opened.
bool open_named_source(const RXSTRING& arg, Descriptor* fd, FileIdentity* info);

}  // namespace kovalt
