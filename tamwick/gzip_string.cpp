// TmwkString(length, data): one gzip member of the data, built on compress().
//
// compress() writes its zlib stream straight into the result block at offset
// 8: the gzip header then overwrites the 2-byte zlib header (bytes 8 and 9),
// and the CRC-32 overwrites the Adler-32 behind the deflate data, followed by
// ISIZE.  With k bytes from compress() the member is k + 12 bytes long.
#include "arguments.h"
#include "frame.h"
#include "header.h"

#include <cstring>

using namespace tamwick;

REXXGZ_ENTRY(TMWKSTRING)
{
    if (argc < kWorkerMinArgs)
        return kIncorrectCall;
    StringInput input;
    if (!read_string_arguments(argc, argv, &input))
        return kIncorrectCall;

    // compressBound() is room that always suffices, so the member is complete.
    const uLong bound = compressBound(input.size);
    constexpr size_t kZlibOffset = kHeaderSize - kZlibHeaderSize;
    constexpr size_t kExtraTrailer = kTrailerSize - kZlibTrailerSize;
    RexxBlock member = rexx_block(kZlibOffset + bound + kExtraTrailer);
    if (!member)
        return kIncorrectCall;
    unsigned char* const zlib_stream = bytes(member) + kZlibOffset;
    uLongf produced = bound;
    if (compress(zlib_stream, &produced, input.data, input.size) != Z_OK)
        return kIncorrectCall;  // out of memory: the room always suffices

    std::memcpy(bytes(member), kGzipHeader, kHeaderSize);
    unsigned char* const trailer = zlib_stream + produced - kZlibTrailerSize;
    // The length read is at most 2147483647, within crc32()'s count.
    put_le32(trailer, static_cast<uint32_t>(
                          crc32(0, input.data, static_cast<uInt>(input.size))));
    put_le32(trailer + kCrcSize, static_cast<uint32_t>(input.size));
    set_block_result(retstr, member.release(), kZlibOffset + produced + kExtraTrailer);
    return kAccepted;
}
