// The member bytes tamwick writes around compress()'s deflate data.
#pragma once

#include "frame.h"

namespace tamwick {

// Header of every member written: ID1 ID2, CM 8 (deflate), FLG 0, MTIME 0,
// XFL 0, OS 255 (unknown).
inline constexpr unsigned char kHeader[kHeaderSize] = {
    kMagic1, kMagic2, kMethodDeflate, 0, 0, 0, 0, 0, 0, kOsUnknown};

}  // namespace tamwick
