// kvtDeflateString(data [, level]): compresses a string into one gzip member.
// The member is built in a block sized before compression and that block
// becomes the result: nothing is copied afterwards.

#include "arguments.h"
#include "frame.h"
#include "header.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace kovalt {

namespace {

// zlib counts input and output room in uInt: larger strings are fed in
// pieces of at most this many bytes.
constexpr size_t kMaxZlibCount = UINT_MAX;

// Room given to the compressor for n bytes: n + n/1000 + 15, more than the
// longest raw deflate stream zlib makes of n bytes at any level.
constexpr size_t kMaxData = (SIZE_MAX - kHeaderSize - kTrailerSize - 15) / 2;
size_t deflate_room(size_t n) { return n + n / 1000 + 15; }

// Runs the whole of `strm`'s input through deflate into `room` bytes and
// sets `produced` to the bytes written.  One call does it unless the data or
// the room exceed a uInt.  The count is kept here, in size_t: zlib's
// total_out is a uLong, 32 bits on 64-bit Windows.
bool deflate_all(z_stream* strm, size_t size, size_t room, size_t* produced)
{
    const size_t start = room;
    for (;;) {
        uInt in_now = static_cast<uInt>(size < kMaxZlibCount ? size : kMaxZlibCount);
        uInt out_now = static_cast<uInt>(room < kMaxZlibCount ? room : kMaxZlibCount);
        strm->avail_in = in_now;
        strm->avail_out = out_now;
        int rc = deflate(strm, in_now == size ? Z_FINISH : Z_NO_FLUSH);
        size_t took = in_now - strm->avail_in;
        size_t gave = out_now - strm->avail_out;
        size -= took;
        room -= gave;
        if (rc == Z_STREAM_END) {
            *produced = start - room;
            return true;
        }
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || room == 0 || (took == 0 && gave == 0))
            return false;
    }
}

}  // namespace

}  // namespace kovalt

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTDEFLATESTRING(REXXGZ_PARAMS)
{
    size_t room;
    if (!begin_call(kDeflateStringCall, argc, argv, retstr, &room))
        return kIncorrectCall;
    int level = kDefaultLevel;
    if (argc == 2 && !string_level(argv[1], &level))
        return kIncorrectCall;

    const size_t n = argv[0].strlength;
    if (n > kMaxData)
        return report(retstr, room, Status::no_data);
    const size_t deflate_space = deflate_room(n);
    // zlib's state is set up before the block is taken, as plain zlib code
    // does.  Taken the other way round, the heap placed and released zlib's
    // state so that every call paid more for it: 0.73 of plain zlib's speed
    // on 64 KiB of zeros.
    ZStream stream;
    if (stream.init_deflate(level, kRawWindowBits, kMemLevel) != Z_OK)
        return report(retstr, room, Status::no_data);
    // The block is not zero-filled: only the S + 18 bytes written are the result.
    RexxBlock block = rexx_block(kHeaderSize + deflate_space + kTrailerSize);
    if (!block)
        return report(retstr, room, Status::no_data);
    unsigned char* member = bytes(block);
    std::memcpy(member, kHeader, kHeaderSize);
    z_stream* strm = stream.get();
    strm->next_in = reinterpret_cast<unsigned char*>(argv[0].strptr);
    strm->next_out = member + kHeaderSize;
    size_t produced = 0;
    if (!deflate_all(strm, n, deflate_space, &produced))
        return report(retstr, room, Status::no_data);

    unsigned long crc = crc32_z(crc32(0L, Z_NULL, 0),
                                reinterpret_cast<unsigned char*>(argv[0].strptr), n);
    put_trailer(member + kHeaderSize + produced, crc, n);
    hand_over(retstr, block.release(), kHeaderSize + produced + kTrailerSize);
    return kAccepted;
}
