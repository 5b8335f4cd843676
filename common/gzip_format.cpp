/*
 * Walks the variable part of a gzip header with one offset that never passes `end`, so `end - pos`
 * is a true count of the bytes left and cannot wrap.
 */
#include "gzip_format.h"

#include <cstring>
#include <initializer_list>

namespace rexxgz {

bool skip_optional_fields(const unsigned char* member, size_t end, size_t* start)
{
    const unsigned flags = member[kFlagOffset];
    size_t pos = kHeaderSize;
    if (flags & kFlagExtra) {
        if (end - pos < kExtraLengthSize)
            return false;
        // XLEN is little-endian: bytes 05 00 give 5, so the next field starts at 10 + 2 + 5 = 17.
        const size_t extra = member[pos] | static_cast<size_t>(member[pos + 1]) << 8;
        pos += kExtraLengthSize;
        if (end - pos < extra)
            return false;
        pos += extra;
    }
    // The name precedes the comment in the header, so the order of this list matters.
    for (unsigned text_flag : {kFlagName, kFlagComment}) {
        if (!(flags & text_flag))
            continue;
        const void* zero = std::memchr(member + pos, '\0', end - pos);
        if (!zero)
            return false;
        pos = static_cast<size_t>(static_cast<const unsigned char*>(zero) - member) + 1;
    }
    if (flags & kFlagHeaderCrc) {
        if (end - pos < kHeaderCrcSize)
            return false;
        pos += kHeaderCrcSize;
    }
    *start = pos;
    return true;
}

}  // namespace rexxgz
