// The first step of both string readers: the result's first block, sized
// by the package's own rule, and the whole-member engine's output in it
// where the member's trailer vouches for it.  What follows when it does
// not (zlib, and each package's way of growing the result) is the
// package's own.
#pragma once

#include "holders.h"

#include <cstddef>
#include <cstdint>

namespace rexxgz {

struct FirstBlock {
    RexxBlock block;     // null when no memory is had
    size_t size = 0;     // its size
    bool whole = false;  // it holds the whole result, `made` bytes
    size_t made = 0;
};

// A block of `want` bytes, or of `fallback` where that cannot be had, and
// the raw deflate data deflate[0 .. size) inflated into it on the fast
// engine when it holds `isize` bytes and the 8 bytes behind the data give
// the output's CRC-32 and length (inflate_whole.h).  With `whole` false the
// block's bytes are of no account: zlib decides, from the start.
FirstBlock first_block(const unsigned char* deflate, size_t size, uint32_t isize, size_t want,
                       size_t fallback);

}  // namespace rexxgz
