// Streams a deflate stream's output to a descriptor through one buffer, so
// that every byte goes out through write_all(), which takes short writes and
// EINTR in its stride.
#pragma once

#include <zlib.h>

#include <cstddef>

namespace rexxgz {

// Compressed bytes are collected in this many bytes before each write(2).
constexpr size_t kDeflateOutSize = 65536;

// The output side of one file compression: `strm` writes into `out`, of
// `size` bytes, and each full buffer goes to `fd`.  Every call returns false
// when a write fails or deflate reports a fault.
struct DeflateWriter {
    int fd;
    z_stream* strm;
    unsigned char* out;
    size_t size;

    // Makes `out` the next output, `skip` bytes of it (a header) already used.
    void start(size_t skip);
    // Writes what the buffer holds and makes it empty again.
    bool flush();
    // Compresses all `count` bytes at `in`.
    bool compress(unsigned char* in, size_t count);
    // Writes out everything compressed so far without ending the stream: the
    // target then holds all the data given, in a member that every reader
    // finds cut short.
    bool sync();
    // Ends the deflate stream, appends the `tail_size` bytes at `tail` (a
    // trailer the caller makes, or none) and writes it all out.
    bool finish(const unsigned char* tail, size_t tail_size);
};

}  // namespace rexxgz
