// Little-endian 32-bit fields of the gzip trailer.
#pragma once

#include <cstdint>

namespace tamwick {

// Stores and loads 32-bit values byte by byte, lowest first, so neither alignment nor the
// machine's byte order matters.
inline void put_le32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// Widening before the shifts keeps a high top byte out of int's sign bit.
inline uint32_t get_le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace tamwick
