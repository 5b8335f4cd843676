// Small owners that release what a call took on every path.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>
#include <unistd.h>
#include <zlib.h>

#include "result.h"

#include <cstddef>
#include <cstdlib>

namespace tamwick {

// An open file descriptor, closed once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Gives the descriptor up, to a zlib stream that now closes it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when close() reports an error.
    bool close()
    {
        if (fd_ < 0)
            return true;
        const int fd = release();
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A zlib gzip-file stream; gzclose() also closes its descriptor.
class GzStream {
public:
    explicit GzStream(gzFile stream) : stream_(stream) {}
    ~GzStream() { close(); }
    GzStream(const GzStream&) = delete;
    GzStream& operator=(const GzStream&) = delete;

    explicit operator bool() const { return stream_ != nullptr; }
    gzFile get() const { return stream_; }
    // Finishes the stream now; the value of gzclose().
    int close()
    {
        if (!stream_)
            return Z_OK;
        const gzFile stream = stream_;
        stream_ = nullptr;
        return gzclose(stream);
    }

private:
    gzFile stream_;
};

// A raw inflate stream, ended once.
class InflateStream {
public:
    InflateStream() = default;
    ~InflateStream()
    {
        if (ready_)
            inflateEnd(&z_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // inflateInit2() with `window_bits`; false when zlib has no memory.
    bool init(int window_bits)
    {
        ready_ = inflateInit2(&z_, window_bits) == Z_OK;
        return ready_;
    }
    z_stream* get() { return &z_; }

private:
    z_stream z_{};
    bool ready_ = false;
};

// Storage from RexxAllocateMemory, freed unless handed to Regina.
class RexxBlock {
public:
    explicit RexxBlock(size_t size)
        : bytes_(rexxgz::rexx_allocate(size))
    {
    }
    ~RexxBlock()
    {
        if (bytes_)
            RexxFreeMemory(bytes_);
    }
    RexxBlock(const RexxBlock&) = delete;
    RexxBlock& operator=(const RexxBlock&) = delete;

    explicit operator bool() const { return bytes_ != nullptr; }
    unsigned char* data() const { return reinterpret_cast<unsigned char*>(bytes_); }
    char* release()
    {
        char* const bytes = bytes_;
        bytes_ = nullptr;
        return bytes;
    }

private:
    char* bytes_;
};

}  // namespace tamwick
