// Small owners that release what a call took on every path.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>
#include <unistd.h>
#include <zlib.h>

#include "result.h"

#include <cstdlib>
#include <memory>

namespace kovalt {

// A file descriptor, closed when the owner goes.  close_now() reports the
// result of close(2) for the paths where it matters.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
    void reset(int fd) { if (fd_ >= 0) ::close(fd_); fd_ = fd; }
    bool close_now() { return ::close(release()) == 0; }

private:
    int fd_;
};

// A z_stream, ended (deflateEnd or inflateEnd) when the owner goes if it
// was set up.
class ZStream {
public:
    ZStream() = default;
    ~ZStream() { if (end_) end_(&strm_); }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    // Raw deflate at `level`, or raw inflate; zlib's result code.
    int init_deflate(int level, int window_bits, int mem_level)
    {
        return started(deflateInit2(&strm_, level, Z_DEFLATED, window_bits, mem_level,
                                    Z_DEFAULT_STRATEGY), deflateEnd);
    }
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

// A gzFile for reading; close_now() gives gzclose's result.
class GzReader {
public:
    explicit GzReader(gzFile gz = nullptr) : gz_(gz) {}
    ~GzReader() { if (gz_) gzclose(gz_); }
    GzReader(const GzReader&) = delete;
    GzReader& operator=(const GzReader&) = delete;

    gzFile get() const { return gz_; }
    int close_now() { gzFile gz = gz_; gz_ = nullptr; return gzclose(gz); }

private:
    gzFile gz_;
};

// Result storage that passes to the interpreter once release() is called.
struct RexxFree {
    void operator()(char* p) const { RexxFreeMemory(p); }
};
using RexxBlock = std::unique_ptr<char, RexxFree>;

inline RexxBlock rexx_allocate(size_t size)
{
    return RexxBlock(rexxgz::rexx_allocate(size));
}

// Working memory of one call, from the heap.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
using HeapBlock = std::unique_ptr<unsigned char, Free>;

}  // namespace kovalt
