// The gzip member layout (RFC 1952), the zlib wrapper (RFC 1950) and the
// deflate limits both packages rely on.  Each package keeps its own header
// bytes and reader tolerances; the numbers are named here once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rexxgz {

// Fixed header: ID1 ID2 CM FLG MTIME(4) XFL OS.
constexpr unsigned char kMagic1 = 0x1F;
constexpr unsigned char kMagic2 = 0x8B;
constexpr unsigned char kMethodDeflate = 8;
constexpr size_t kHeaderSize = 10;
constexpr size_t kFlagOffset = 3;

// FLG bits.
constexpr unsigned char kFlagText = 0x01;
constexpr unsigned char kFlagHeaderCrc = 0x02;  // FHCRC: 2-byte header CRC
constexpr unsigned char kFlagExtra = 0x04;      // FEXTRA: XLEN, then XLEN bytes
constexpr unsigned char kFlagName = 0x08;       // FNAME: zero-terminated
constexpr unsigned char kFlagComment = 0x10;    // FCOMMENT: zero-terminated
constexpr unsigned char kFlagReserved = 0xE0;
constexpr size_t kExtraLengthSize = 2;
constexpr size_t kHeaderCrcSize = 2;

// OS byte.
constexpr unsigned char kOsUnix = 3;
constexpr unsigned char kOsUnknown = 255;

// Trailer: CRC-32, then ISIZE (the length modulo 2^32).
constexpr size_t kCrcSize = 4;
constexpr size_t kTrailerSize = kCrcSize + 4;
constexpr size_t kMinMemberSize = kHeaderSize + kTrailerSize;

// zlib wrapper: 2-byte header, deflate data, 4-byte Adler-32.
constexpr size_t kZlibHeaderSize = 2;
constexpr size_t kZlibTrailerSize = 4;

// Raw deflate with a 32 KiB window, the zlib wrapper with the same window
// (compress()'s), the gzip wrapper that deflate writes itself (as zlib's
// gzip-file writer does), and zlib's default memory level.
constexpr int kRawWindowBits = -15;
constexpr int kZlibWindowBits = 15;
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

// Deflate cannot expand data by more than 1032:1 (a 258-byte match coded
// in two bits), so no valid stream of L bytes inflates to more than 1032 * L.
constexpr size_t kMaxDeflateRatio = 1032;

inline void put_le32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t get_le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Skips the optional header fields that FLG (member[kFlagOffset]) announces,
// in RFC 1952's order, from the end of the fixed header.  `*start` is then
// the offset of the deflate data.  False when a field reaches past `end`;
// only bytes before `end` are read, and `end` is at least kHeaderSize.
bool skip_optional_fields(const unsigned char* member, size_t end, size_t* start);

}  // namespace rexxgz
