// Whole-buffer inflate of one gzip member's deflate data on a fast engine
// (libdeflate), for the string readers, its output checked with the fastest
// CRC-32 built in (ISA-L's where it is, else libdeflate's).
//
// libdeflate accepts a few streams that zlib refuses (symbols 286 and 287 in
// fixed blocks, HLIT above 286 or HDIST above 30, a code-length repeat past
// the end of the lengths, an unassigned distance code).  So its output is
// taken only when the member's own trailer vouches for it; in every other
// case the caller inflates with zlib exactly as it would without the engine,
// and zlib's verdict stands.
#pragma once

#include <cstddef>

namespace rexxgz {

// Inflates the raw deflate stream that starts at `in`, of at most `in_size`
// bytes, into out[0 .. out_size).  True, with the output's length in
// *produced, only when the stream ends within in_size bytes, fits in
// out_size, and the 8 bytes right behind its end (which must be readable:
// the caller passes in_size no larger than its data less 8) hold the CRC-32
// and the length modulo 2^32 of exactly that output.  False otherwise, with
// out[] in any state: the caller then decides with zlib.  A stream of
// stored blocks alone is always declined: zlib copies it faster than its
// CRC-32 could be checked.  A build without the engine
// (-DREXXGZ_FAST_ENGINES=OFF) always declines.
bool inflate_whole(const unsigned char* in, size_t in_size, unsigned char* out,
                   size_t out_size, size_t* produced);

// Frees the decompressors kept for reuse.  The library does this when it is
// unloaded; one given back later is kept again.
void release_whole_engines();

}  // namespace rexxgz
