// Checks a gzip member with zlib alone: the fixed header tamwick writes, the
// raw deflate body, and the CRC-32 and ISIZE trailer.
#pragma once

#include "gzip_ref.h"

#include <cstdint>
#include <string>

namespace tamwicktest {

inline const std::string kTemplate("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);

using reftest::crc_of;
using reftest::le32_bytes;

// Raw-inflates `body` completely; false unless the deflate stream ends
// exactly at the end of `body`.
inline bool raw_inflate(const std::string& body, std::string* out)
{
    bool exact = false;
    return reftest::inflate_with(body, -15, out, &exact) && exact;
}

// An empty string when `member` is the member tamwick writes for `data`,
// else what is wrong with it.
inline std::string member_fault(const std::string& member, const std::string& data)
{
    if (member.size() < 20)
        return "shorter than 20 bytes";
    if (member.compare(0, 10, kTemplate) != 0)
        return "header differs from the template";
    std::string out;
    if (!raw_inflate(member.substr(10, member.size() - 18), &out))
        return "deflate data incomplete or damaged";
    if (out != data)
        return "inflates to other data";
    if (reftest::get_le32(member, member.size() - 8) != crc_of(data))
        return "wrong CRC-32";
    if (reftest::get_le32(member, member.size() - 4) != static_cast<uint32_t>(data.size()))
        return "wrong ISIZE";
    return "";
}

}  // namespace tamwicktest
