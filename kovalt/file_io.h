// The buffer sizes of kovalt's file functions, on the shared file layer.
#pragma once

#include "file.h"

#include <cstddef>

namespace kovalt {

// Copy size of the file functions: every read asks for this many bytes.
constexpr size_t kCopySize = 32768;

}  // namespace kovalt
