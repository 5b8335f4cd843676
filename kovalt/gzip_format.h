// The gzip member layout (RFC 1952) as kovalt writes and reads it.
#pragma once

#include <cstddef>

namespace kovalt {

constexpr unsigned char kMagic1 = 0x1F;
constexpr unsigned char kMagic2 = 0x8B;
constexpr unsigned char kMethodDeflate = 8;

// FLG bits.
constexpr unsigned char kFlagText = 0x01;
constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;
constexpr unsigned char kFlagReserved = 0xE0;

constexpr unsigned char kOsUnix = 3;

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrailerSize = 8;

// Every member kovalt writes starts with these bytes: no flags, MTIME 0,
// XFL 0 whatever the level, OS 3.
constexpr unsigned char kHeader[kHeaderSize] = {
    kMagic1, kMagic2, kMethodDeflate, 0, 0, 0, 0, 0, 0, kOsUnix};

// raw deflate: 32 KB window, no zlib wrapper.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

// Stores the trailer (CRC-32, then ISIZE, least significant byte first).
inline void put_trailer(unsigned char* p, unsigned long crc, unsigned long size)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(crc >> (8 * i));
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<unsigned char>(size >> (8 * i));
}

// The 32-bit number at p, least significant byte first (as in the trailer).
inline unsigned long get_le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24;
}

}  // namespace kovalt
