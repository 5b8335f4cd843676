/*
 * Allocates a result block, then tries a single inflate of the whole member into it.
 */
#include "first_block.h"

#include "inflate_whole.h"

namespace rexxgz {

FirstBlock first_block(const unsigned char* deflate, size_t size, uint32_t isize, size_t want,
                       size_t fallback)
{
    FirstBlock first;
    first.size = want;
    first.block = rexx_block(want);
    if (!first.block && want != fallback) {
        first.size = fallback;
        first.block = rexx_block(fallback);
    }
    // Tested against the size obtained: with want 100, fallback 50 and isize 80, a fallback block
    // skips the inflate.
    if (first.block && isize <= first.size)
        first.whole = inflate_whole(deflate, size, bytes(first.block), isize, &first.made);
    return first;
}

}  // namespace rexxgz
