// kvtInflateString(member): the data of one gzip member held in a string.
// The header is parsed within the string; the deflate data behind it are
// inflated in one pass into a block of 3n bytes that grows as it fills.
// The trailer is not examined and bytes behind the member are ignored.

#include "frame.h"
#include "gzip_format.h"
#include "holders.h"

#include <zlib.h>

#include <climits>
#include <cstring>

namespace kovalt {

namespace {

// Length of the header at `p` (fixed part and the optional fields its flags
// announce), or 0 when it is not a header we take or the input ends inside
// it or leaves no room for the trailer.  Reads only the n bytes at p.
size_t header_length(const unsigned char* p, size_t n)
{
    if (n < kHeaderSize || p[0] != kMagic1 || p[1] != kMagic2 || p[2] != kMethodDeflate ||
        (p[3] & kFlagReserved) != 0)
        return 0;
    const unsigned char flags = p[3];
    size_t at = kHeaderSize;
    if (flags & kFlagExtra) {
        if (n - at < 2)
            return 0;
        size_t xlen = p[at] | static_cast<size_t>(p[at + 1]) << 8;
        at += 2;
        if (n - at < xlen)
            return 0;
        at += xlen;
    }
    for (unsigned char field : {kFlagName, kFlagComment}) {
        if (!(flags & field))
            continue;
        const void* end = std::memchr(p + at, 0, n - at);
        if (!end)
            return 0;
        at = static_cast<const unsigned char*>(end) - p + 1;
    }
    if (flags & kFlagHeaderCrc) {
        if (n - at < 2)
            return 0;
        at += 2;
    }
    if (n - at < kTrailerSize)
        return 0;
    return at;
}

// Inflates until the stream ends (true) or cannot go on (false: corrupt
// data, input ended, or output room used up; the caller tells them apart
// by avail_out).
bool inflate_some(z_stream* strm, bool* ended)
{
    int rc = inflate(strm, Z_FINISH);
    *ended = rc == Z_STREAM_END;
    return rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR;
}

}  // namespace

}  // namespace kovalt

using namespace kovalt;

KOVALT_EXPORT ULONG KVTINFLATESTRING(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING retstr)
{
    size_t room = begin_call(retstr);
    if (argc != 1)
        return kIncorrectCall;
    if (!present(argv[0]))
        return kIncorrectCall;

    const unsigned char* input = reinterpret_cast<const unsigned char*>(argv[0].strptr);
    const size_t n = argv[0].strlength;
    const size_t h = header_length(input, n);
    if (h == 0)
        return report(retstr, room, kStatusTarget);

    // Room grows from 3n.  The largest result taken is the largest multiple
    // of 3n that zlib can be given as one 32-bit room, as if every attempt
    // restarted in a block 3n larger than the last.
    if (n > UINT_MAX / 3)
        return report(retstr, room, kStatusTarget);
    const size_t step = 3 * n;
    const size_t limit = UINT_MAX / step * step;

    RexxBlock first = rexx_allocate(step);
    InflateStream stream;
    if (!first || stream.init(kRawWindowBits) != Z_OK)
        return report(retstr, room, kStatusTarget);
    z_stream* strm = stream.get();
    strm->next_in = const_cast<unsigned char*>(input + h);
    strm->avail_in = static_cast<uInt>(n - h - kTrailerSize);
    strm->next_out = reinterpret_cast<unsigned char*>(first.get());
    strm->avail_out = static_cast<uInt>(step);

    bool ended = false;
    if (!inflate_some(strm, &ended))
        return report(retstr, room, kStatusTarget);
    if (ended)
        return hand_over(retstr, first.release(), strm->total_out);

    // The first block is full (or the data ended early).  Go on in heap
    // memory that doubles; realloc moves large blocks without copying, and
    // the result is copied once into storage for the interpreter.
    HeapBlock grown;
    size_t capacity = step;
    while (!ended) {
        if (strm->avail_out != 0 || capacity == limit)
            return report(retstr, room, kStatusTarget);
        size_t next = capacity <= limit / 2 ? capacity * 2 : limit;
        void* moved = std::realloc(grown.get(), next);
        if (!moved)
            return report(retstr, room, kStatusTarget);
        grown.release();
        grown.reset(static_cast<unsigned char*>(moved));
        if (first) {
            std::memcpy(grown.get(), first.get(), capacity);
            first.reset();
        }
        strm->next_out = grown.get() + capacity;
        strm->avail_out = static_cast<uInt>(next - capacity);
        capacity = next;
        if (!inflate_some(strm, &ended))
            return report(retstr, room, kStatusTarget);
    }
    const size_t produced = strm->total_out;
    RexxBlock result = rexx_allocate(produced);
    if (!result)
        return report(retstr, room, kStatusTarget);
    std::memcpy(result.get(), grown.get(), produced);
    return hand_over(retstr, result.release(), produced);
}
