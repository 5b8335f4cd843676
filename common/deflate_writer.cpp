/*
 * Runs data through a zlib stream and writes the compressed bytes to a descriptor whenever the
 * fixed output buffer fills. start must come first, as it points the stream at the buffer;
 * compress may then be called repeatedly, with sync in between, and finish comes last.
 */
#include "deflate_writer.h"

#include "file.h"

#include <cstring>

namespace rexxgz {

// The skipped bytes at the front are for the caller to fill before the first flush, which writes
// them along with the data.
void DeflateWriter::start(size_t skip)
{
    strm->next_out = out + skip;
    strm->avail_out = static_cast<uInt>(size - skip);
}

bool DeflateWriter::flush()
{
    const size_t used = size - strm->avail_out;
    if (!write_all(fd, out, used))
        return false;
    start(0);
    return true;
}

bool DeflateWriter::compress(unsigned char* in, size_t count)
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

bool DeflateWriter::sync()
{
    for (;;) {
        if (strm->avail_out == 0 && !flush())
            return false;
        if (deflate(strm, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
            return false;
        // Room left over shows that deflate has handed out everything pending; a full buffer means
        // it must be called again.
        if (strm->avail_out != 0)
            return flush();
    }
}

bool DeflateWriter::finish(const unsigned char* tail, size_t tail_size)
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
    // The tail joins the last data in one write if it fits: with 5 bytes free and a tail of 8, the
    // buffer is emptied first. A tail must not be larger than the buffer.
    if (strm->avail_out < tail_size && !flush())
        return false;
    if (tail_size > 0)
        std::memcpy(strm->next_out, tail, tail_size);
    strm->next_out += tail_size;
    strm->avail_out -= static_cast<uInt>(tail_size);
    return flush();
}

}  // namespace rexxgz
