// The member bytes tamwick writes around compress()'s deflate data.
#pragma once

#include "gzip_format.h"

namespace tamwick {

// Header of every member written: ID1 ID2, CM 8 (deflate), FLG 0, MTIME 0,
// XFL 0, OS 255 (unknown).
inline constexpr unsigned char kHeader[rexxgz::kHeaderSize] = {
    rexxgz::kMagic1, rexxgz::kMagic2, rexxgz::kMethodDeflate, 0, 0, 0, 0, 0, 0,
    rexxgz::kOsUnknown};

}  // namespace tamwick
