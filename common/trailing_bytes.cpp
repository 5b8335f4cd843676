#include "trailing_bytes.h"

#include "file.h"
#include "gzip_format.h"
#include "holders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace rexxgz {

namespace {

bool all_zero(const unsigned char* p, size_t n)
{
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// The input side of the walk: `in` holds the file's bytes up to `offset`
// that inflate has not taken yet.
struct Input {
    int fd;
    unsigned char* in;
    size_t size;
    int64_t offset;
    z_stream* strm;

    // Moves what is left to the front and reads more behind it: the count
    // read, 0 at the end, -1 on failure.
    ssize_t refill()
    {
        std::memmove(in, strm->next_in, strm->avail_in);
        const ssize_t got = read_at(fd, in + strm->avail_in, size - strm->avail_in, offset);
        if (got > 0) {
            offset += got;
            strm->avail_in += static_cast<uInt>(got);
        }
        strm->next_in = in;
        return got;
    }
};

}  // namespace

bool zeros_from(int fd, int64_t offset, unsigned char* scratch, size_t size)
{
    for (;;) {
        const ssize_t got =
            offset < 0 ? read_some(fd, scratch, size) : read_at(fd, scratch, size, offset);
        if (got <= 0)
            return got == 0;
        if (!all_zero(scratch, static_cast<size_t>(got)))
            return false;
        if (offset >= 0)
            offset += got;
    }
}

bool members_end_clean(int fd, unsigned char* in, size_t size)
{
    ZStream stream;
    if (stream.init_inflate(16 + MAX_WBITS) != Z_OK)
        return false;
    z_stream* strm = stream.get();
    Input input{fd, in, size, 0, strm};
    strm->next_in = in;
    strm->avail_in = 0;
    unsigned char dropped[4096];
    for (;;) {
        if (strm->avail_in == 0 && input.refill() <= 0)
            return false;
        strm->next_out = dropped;
        strm->avail_out = sizeof dropped;
        const int rc = inflate(strm, Z_NO_FLUSH);
        if (rc == Z_OK || rc == Z_BUF_ERROR)
            continue;
        if (rc != Z_STREAM_END)
            return false;
        // The two bytes that decide whether another member follows.
        if (strm->avail_in < 2 && input.refill() < 0)
            return false;
        if (strm->avail_in >= 2 && strm->next_in[0] == kMagic1 && strm->next_in[1] == kMagic2) {
            inflateReset(strm);
            continue;
        }
        return all_zero(strm->next_in, strm->avail_in) &&
               zeros_from(fd, input.offset, in, size);
    }
}

}  // namespace rexxgz
