// Small owners that release what a call took, on every path.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>

#include "result.h"
#include "saa.h"

namespace rexxgz {

// A z_stream, ended (deflateEnd or inflateEnd) when the owner goes if it
// was set up.
class ZStream {
public:
    ZStream() = default;
    ~ZStream()
    {
        if (end_)
            end_(&strm_);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    // deflateInit2 or inflateInit2; zlib's result code.  Deflate runs on the
    // kept memory (zalloc.h): the blocks of the last stream that ended.
    int init_deflate(int level, int window_bits, int mem_level);
    int init_inflate(int window_bits)
    {
        return started(inflateInit2(&strm_, window_bits), inflateEnd);
    }
    z_stream* get() { return &strm_; }

private:
    int started(int rc, int (*end)(z_streamp))
    {
        if (rc == Z_OK)
            end_ = end;
        return rc;
    }

    z_stream strm_{};
    int (*end_)(z_streamp) = nullptr;
};

// Result storage that passes to the interpreter once released.
struct RexxFree {
    void operator()(char* p) const { saa_free(p); }
};
using RexxBlock = std::unique_ptr<char, RexxFree>;

inline RexxBlock rexx_block(size_t size) { return RexxBlock(rexx_allocate(size)); }
inline unsigned char* bytes(const RexxBlock& block)
{
    return reinterpret_cast<unsigned char*>(block.get());
}

// Working memory of one call, from the heap.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
using HeapBlock = std::unique_ptr<unsigned char, Free>;

}  // namespace rexxgz
