// Plain zlib code doing the same work as each worker function, with the same
// level, the same copy sizes and the same data: the yardstick of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// kvtDeflateFile: the source read by fread 32768 bytes at a time, one raw
// deflate stream (window bits -15, memory level 8, default strategy) written
// through a 32768-byte output buffer by fwrite, between the ten-byte header
// 1F 8B 08 00 00 00 00 00 00 03 and the CRC-32 and ISIZE trailer.  This is
// how zlib's gzip-file writer of old did it, and what kvtDeflateFile does.
bool ref_deflate_file(const char* source, const char* target, int level);

// kvtInflateFile: gzopen "rb" with zlib's default buffer, gzread 32768 bytes
// at a time, fwrite to the target.
bool ref_inflate_file(const char* source, const char* target);

// TmwkFile: read() 4096 bytes at a time, gzwrite to a stream that gzdopen
// "wb" bound to the target's descriptor (zlib's default level).
bool ref_gzip_descriptor(const char* source, const char* target);

// DetmwkFile: gzdopen "rb" on the source's descriptor, gzread 4096 bytes at a
// time, write() to the target.
bool ref_gunzip_descriptor(const char* source, const char* target);

// kvtDeflateString: one deflate call with Z_FINISH (window bits -15) into a
// malloc'd block of deflateBound + 18 bytes, header and trailer around it,
// CRC-32 over the data.  Returns the member's length, 0 on failure.
size_t ref_deflate_string(std::string_view data, int level);

// TmwkString: one compress() call at the default level into a block of
// compressBound + 12 bytes placed so that its zlib header and Adler-32 are
// overwritten by the gzip header's last two bytes and the trailer; CRC-32
// over the data.  Returns the member's length, 0 on failure.
size_t ref_compress_string(std::string_view data);

// kvtInflateString and DetmwkString: one inflate call with Z_FINISH (window
// bits -15) into a malloc'd block of exactly `size` bytes, the data behind a
// ten-byte header.  Returns the count produced, or (size_t)-1 on failure.
size_t ref_inflate_string(std::string_view member, size_t size);

}  // namespace bench
