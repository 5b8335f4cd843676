// The block size of tamwick's file functions, on the shared file layer.
#pragma once

#include "file.h"

#include <cstddef>

namespace tamwick {

// Both file functions move the data in blocks of this size.
inline constexpr size_t kCopySize = 4096;

}  // namespace tamwick
