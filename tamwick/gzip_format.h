// The gzip member layout (RFC 1952) as tamwick writes and reads it, and the
// zlib-format wrapper (RFC 1950) that compress() puts around deflate data.
#pragma once

#include <cstddef>

namespace tamwick {

// Header of every member written: ID1 ID2, CM 8 (deflate), FLG 0, MTIME 0,
// XFL 0, OS 255 (unknown).
inline constexpr unsigned char kGzipHeader[] = {0x1F, 0x8B, 0x08, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0xFF};
inline constexpr size_t kHeaderSize = sizeof kGzipHeader;
inline constexpr size_t kCrcSize = 4;
inline constexpr size_t kTrailerSize = kCrcSize + 4;  // CRC-32, then ISIZE
inline constexpr size_t kMinMemberSize = kHeaderSize + kTrailerSize;

// FLG: the byte at offset 3, and its bits that announce optional fields.
inline constexpr size_t kFlagOffset = 3;
inline constexpr unsigned kFlagHeaderCrc = 0x02;  // FHCRC: 2-byte header CRC
inline constexpr unsigned kFlagExtra = 0x04;      // FEXTRA: XLEN, then XLEN bytes
inline constexpr unsigned kFlagName = 0x08;       // FNAME: zero-terminated
inline constexpr unsigned kFlagComment = 0x10;    // FCOMMENT: zero-terminated
inline constexpr size_t kExtraLengthSize = 2;
inline constexpr size_t kHeaderCrcSize = 2;

// compress() output: 2-byte zlib header, raw deflate data, 4-byte Adler-32.
inline constexpr size_t kZlibHeaderSize = 2;
inline constexpr size_t kZlibTrailerSize = 4;

// inflateInit2() window bits for raw deflate data with a 32 KiB window.
inline constexpr int kRawDeflateWindowBits = -15;

// Deflate cannot expand data by more than 1032:1 (a 258-byte match coded in
// two bits), so no valid stream of L bytes inflates to more than 1032 * L.
inline constexpr size_t kMaxDeflateRatio = 1032;

}  // namespace tamwick
