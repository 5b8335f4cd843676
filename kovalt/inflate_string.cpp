// kvtInflateString(member): the data of one gzip member held in a string.
// The header is parsed within the string; the deflate data behind it are
// inflated in one pass into a block that grows when it fills.  The trailer
// is not required to be valid (its length sizes the first block, when that
// much can be had, and a trailer that matches lets the fast engine's output
// stand) and bytes behind the member are ignored.

#include "frame.h"
#include "header.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace kovalt {

namespace {

// Length of the header at `p` (fixed part and the optional fields its flags
// announce), or 0 when it is not a header we take or the input ends inside
// it or leaves no room for the trailer.  Reads only the n bytes at p.
size_t header_length(const unsigned char* p, size_t n)
{
    if (n < kMinMemberSize || p[0] != kMagic1 || p[1] != kMagic2 ||
        p[2] != kMethodDeflate || (p[kFlagOffset] & kFlagReserved) != 0)
        return 0;
    size_t start;
    if (!skip_optional_fields(p, n - kTrailerSize, &start))
        return 0;
    return start;
}

// Room for the whole result, judged from the expansion so far: the output
// made, plus the input left at the rate seen, with an eighth to spare.  At
// least half as much again as now (growth stays geometric and the total of
// copies linear), at most what the stream can possibly fill.
size_t next_capacity(const z_stream& strm, size_t capacity, size_t most, size_t limit)
{
    const double rate = static_cast<double>(strm.total_out) /
                        static_cast<double>(strm.total_in ? strm.total_in : 1);
    const double guess = (static_cast<double>(strm.total_out) + rate * strm.avail_in) * 1.125;
    size_t want = capacity + std::min(capacity / 2, limit - capacity);
    if (guess > static_cast<double>(want))
        want = guess < static_cast<double>(most) ? static_cast<size_t>(guess) : most;
    return std::min(std::max(want, capacity + 1), limit);
}

// Result storage of more than `capacity` bytes: `want` of them, or when the
// allocator refuses, the first size it grants halfway down towards capacity.
RexxBlock allocate_more(size_t capacity, size_t want, size_t* got)
{
    for (size_t size = want; size > capacity; size = capacity + (size - capacity) / 2) {
        RexxBlock block = rexx_block(size);
        if (block) {
            *got = size;
            return block;
        }
    }
    return nullptr;
}

// One inflate call over what is left of input and room.  False on corrupt
// data or a failure of zlib; otherwise `ended` tells whether the stream
// ended, and if it did not, avail_out tells a full block (0) from input
// that ended too early.
bool inflate_some(z_stream* strm, bool* ended)
{
    int rc = inflate(strm, Z_FINISH);
    *ended = rc == Z_STREAM_END;
    return rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR;
}

}  // namespace

}  // namespace kovalt

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTINFLATESTRING(REXXGZ_PARAMS)
{
    size_t room;
    if (!begin_call(kInflateStringCall, argc, argv, retstr, &room))
        return kIncorrectCall;

    const unsigned char* input = reinterpret_cast<const unsigned char*>(argv[0].strptr);
    const size_t n = argv[0].strlength;
    const size_t h = header_length(input, n);
    if (h == 0)
        return report(retstr, room, Status::no_data);

    // Room grows from 3n.  The largest result taken is the largest multiple
    // of 3n that zlib can be given as one 32-bit room, as if every attempt
    // restarted in a block 3n larger than the last.
    if (n > UINT_MAX / 3)
        return report(retstr, room, Status::no_data);
    const size_t step = 3 * n;
    const size_t limit = UINT_MAX / step * step;

    // ISIZE, the length the trailer gives, sizes the first block when the
    // compressed data can fill that much: a member of the usual kind then
    // inflates once into a block of its size, which is neither copied nor
    // far larger than the data.  A wrong ISIZE costs only growth or spare
    // room; it never changes the result.  A block of ISIZE bytes that cannot
    // be had (3.75 GiB in a 32-bit process) leaves the ordinary growth.
    const size_t compressed = n - h - kTrailerSize;
    const size_t most =
        compressed <= limit / kMaxDeflateRatio ? compressed * kMaxDeflateRatio : limit;
    const size_t isize = get_le32(input + n - 4);
    FirstBlock first = first_block(input + h, compressed, static_cast<uint32_t>(isize),
                                   isize > 0 && isize <= most ? isize : step, step);
    if (!first.block)
        return report(retstr, room, Status::no_data);
    if (first.whole) {
        hand_over(retstr, first.block.release(), first.made);
        return kAccepted;
    }

    ZStream stream;
    if (stream.init_inflate(kRawWindowBits) != Z_OK)
        return report(retstr, room, Status::no_data);
    z_stream* strm = stream.get();
    strm->next_in = const_cast<unsigned char*>(input + h);
    strm->avail_in = static_cast<uInt>(compressed);
    strm->next_out = bytes(first.block);
    strm->avail_out = static_cast<uInt>(first.size);

    bool ended = false;
    if (!inflate_some(strm, &ended))
        return report(retstr, room, Status::no_data);
    if (ended) {
        hand_over(retstr, first.block.release(), strm->total_out);
        return kAccepted;
    }

    // The first block is full, or the data ended early.  Go on in a larger
    // block, sized for the whole result by the expansion seen so far, so that
    // the output is mostly written once and handed over without a copy.
    RexxBlock block = std::move(first.block);
    size_t capacity = first.size;
    while (!ended) {
        if (strm->avail_out != 0 || capacity == limit)
            return report(retstr, room, Status::no_data);
        size_t next = 0;
        RexxBlock larger =
            allocate_more(capacity, next_capacity(*strm, capacity, most, limit), &next);
        if (!larger)
            return report(retstr, room, Status::no_data);
        std::memcpy(larger.get(), block.get(), capacity);
        block = std::move(larger);
        strm->next_out = bytes(block) + capacity;
        strm->avail_out = static_cast<uInt>(next - capacity);
        capacity = next;
        if (!inflate_some(strm, &ended))
            return report(retstr, room, Status::no_data);
    }
    hand_over(retstr, block.release(), strm->total_out);
    return kAccepted;
}
