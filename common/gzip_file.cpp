#include "gzip_file.h"

#include "gzip_format.h"
#include "holders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace rexxgz {

namespace {

// Compressed bytes are collected in this many bytes before each write(2),
// and a read asks for at most kMaxBlock.
constexpr size_t kOutSize = 65536;
constexpr size_t kMaxBlock = 32768;

// The output side of one file compression: `strm` writes into `out`, of
// `size` bytes, and each full buffer goes to `fd` through write_all(),
// which takes short writes and EINTR in its stride.  Every call returns
// false when a write fails or deflate reports a fault.
struct DeflateWriter {
    int fd;
    z_stream* strm;
    unsigned char* out;
    size_t size;

    // Makes `out` the next output, `skip` bytes of it (a header) already used.
    void start(size_t skip)
    {
        strm->next_out = out + skip;
        strm->avail_out = static_cast<uInt>(size - skip);
    }

    // Writes what the buffer holds and makes it empty again.
    bool flush()
    {
        if (!write_all(fd, out, size - strm->avail_out))
            return false;
        start(0);
        return true;
    }

    // Compresses all `count` bytes at `in`.
    bool compress(unsigned char* in, size_t count)
    {
        strm->next_in = in;
        strm->avail_in = static_cast<uInt>(count);
        while (strm->avail_in > 0) {
            if (strm->avail_out == 0 && !flush())
                return false;
            if (deflate(strm, Z_NO_FLUSH) == Z_STREAM_ERROR)
                return false;
        }
        return true;
    }

    // Writes out everything compressed so far without ending the stream: the
    // target then holds all the data given, in a member that every reader
    // finds cut short.
    bool sync()
    {
        for (;;) {
            if (strm->avail_out == 0 && !flush())
                return false;
            if (deflate(strm, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                return false;
            if (strm->avail_out != 0)
                return flush();
        }
    }

    // Ends the deflate stream, appends the `tail_size` bytes at `tail` (a
    // trailer the caller makes, or none) and writes it all out.
    bool finish(const unsigned char* tail, size_t tail_size)
    {
        for (;;) {
            if (strm->avail_out == 0 && !flush())
                return false;
            const int rc = deflate(strm, Z_FINISH);
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return false;
        }
        if (strm->avail_out < tail_size && !flush())
            return false;
        if (tail_size > 0)
            std::memcpy(strm->next_out, tail, tail_size);
        strm->next_out += tail_size;
        strm->avail_out -= static_cast<uInt>(tail_size);
        return flush();
    }
};

// Compresses the source into the open target, `got` bytes of it (or a read
// error) already in `in`, and closes the source; the status of the work.
Status compress_into(Descriptor* source, int target, const GzipForm& form, unsigned char* in,
                     size_t block, ssize_t got)
{
    unsigned char out[kOutSize];
    ZStream stream;
    if (stream.init_deflate(form.level, form.window_bits, kMemLevel) != Z_OK)
        return Status::target;
    DeflateWriter writer{target, stream.get(), out, sizeof out};
    size_t skip = 0;
    if (form.header) {
        std::memcpy(out, form.header, kHeaderSize);
        skip = kHeaderSize;
    }
    writer.start(skip);

    unsigned long crc = crc32(0L, Z_NULL, 0);
    while (got > 0) {
        if (form.trailer)
            crc = crc32(crc, in, static_cast<uInt>(got));
        if (!writer.compress(in, static_cast<size_t>(got)))
            return Status::target;
        got = read_some(source->get(), in, block);
    }
    if (got < 0) {
        writer.sync();
        return Status::source;
    }
    source->close();
    unsigned char trailer[kTrailerSize];
    put_le32(trailer, static_cast<uint32_t>(crc));
    put_le32(trailer + kCrcSize, static_cast<uint32_t>(stream.get()->total_in));
    return writer.finish(trailer, form.trailer ? sizeof trailer : 0) ? Status::ok
                                                                      : Status::finish;
}

}  // namespace

Status gzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                 const GzipForm& form)
{
    unsigned char in[kMaxBlock];
    const size_t block = std::min(form.block, sizeof in);
    const ssize_t got = read_some(source->get(), in, block);
    if (got < 0)
        return Status::source;
    Descriptor target;
    FileIdentity made;
    if (!target_name || !open_target(target_name, info, &target, &made))
        return Status::target;
    Status status = compress_into(source, target.get(), form, in, block, got);
    if (!finish_target(&target, target_name, made,
                       status == Status::target || status == Status::finish) &&
        status == Status::ok)
        status = Status::finish;
    return status;
}

}  // namespace rexxgz
