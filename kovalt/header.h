// The member bytes kovalt writes around its deflate data.
#pragma once

#include "frame.h"

#include <cstdint>

namespace kovalt {

// Every member starts with these bytes: no flags, MTIME 0, XFL 0 whatever
// the level, OS 3 (Unix).
constexpr unsigned char kHeader[kHeaderSize] = {
    kMagic1, kMagic2, kMethodDeflate, 0, 0, 0, 0, 0, 0, kOsUnix};

// Stores the trailer: CRC-32, then ISIZE (the length modulo 2^32).
inline void put_trailer(unsigned char* p, unsigned long crc, uint64_t size)
{
    put_le32(p, static_cast<uint32_t>(crc));
    put_le32(p + kCrcSize, static_cast<uint32_t>(size));
}

}  // namespace kovalt
