// TmwkString(length, data): one gzip member of the data, deflated as
// compress() does it (zlib stream, default level, 32 KiB window, memory
// level 8) but on the kept deflate memory.
//
// The zlib stream is written straight into the result block at offset 8:
// the gzip header then overwrites the 2-byte zlib header (bytes 8 and 9),
// and the CRC-32 overwrites the Adler-32 behind the deflate data, followed
// by ISIZE.  With a zlib stream of k bytes the member is k + 12 bytes long.
#include "arguments.h"
#include "frame.h"
#include "header.h"

#include <climits>
#include <cstring>

using namespace tamwick;

REXXGZ_EXPORT ULONG APIENTRY TMWKSTRING(REXXGZ_PARAMS)
{
    StringInput input;
    if (!begin_call(kStringCall, argc, argv, retstr, nullptr) ||
        !read_string_arguments(argc, argv, &input))
        return kIncorrectCall;

    // compressBound() is room that always suffices, so the member is complete.
    // One deflate() call counts its input and room in 32 bits: data whose
    // bound does not fit are refused like want of memory.
    const uLong bound = compressBound(input.size);
    if (bound > UINT_MAX)
        return kIncorrectCall;
    constexpr size_t kZlibOffset = kHeaderSize - kZlibHeaderSize;
    constexpr size_t kExtraTrailer = kTrailerSize - kZlibTrailerSize;
    RexxBlock member = rexx_block(kZlibOffset + bound + kExtraTrailer);
    if (!member)
        return kIncorrectCall;
    unsigned char* const zlib_stream = bytes(member) + kZlibOffset;
    ZStream stream;
    if (stream.init_deflate(Z_DEFAULT_COMPRESSION, kZlibWindowBits, kMemLevel) != Z_OK)
        return kIncorrectCall;  // out of memory
    z_stream* const strm = stream.get();
    strm->next_in = const_cast<unsigned char*>(input.data);
    strm->avail_in = static_cast<uInt>(input.size);
    strm->next_out = zlib_stream;
    strm->avail_out = static_cast<uInt>(bound);
    if (deflate(strm, Z_FINISH) != Z_STREAM_END)
        return kIncorrectCall;  // the room always suffices
    const size_t produced = strm->total_out;

    std::memcpy(bytes(member), kHeader, kHeaderSize);
    unsigned char* const trailer = zlib_stream + produced - kZlibTrailerSize;
    put_le32(trailer, static_cast<uint32_t>(crc32_z(0, input.data, input.size)));
    put_le32(trailer + kCrcSize, static_cast<uint32_t>(input.size));
    hand_over(retstr, member.release(), kZlibOffset + produced + kExtraTrailer);
    return kAccepted;
}
