#include "holders.h"

#include "zalloc.h"

namespace rexxgz {

// Out of line, so that the packages, which see holders.h, do not see the
// kept memory.
int ZStream::init_deflate(int level, int window_bits, int mem_level)
{
    use_kept_memory(&strm_);
    return started(
        deflateInit2(&strm_, level, Z_DEFLATED, window_bits, mem_level, Z_DEFAULT_STRATEGY),
        deflateEnd);
}

}  // namespace rexxgz
