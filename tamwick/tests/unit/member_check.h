// Checks a gzip member with zlib alone: the fixed header tamwick writes, the
// raw deflate body, and the CRC-32 and ISIZE trailer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace tamwicktest {

inline const std::string kTemplate("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);

inline uint32_t le32(const std::string& s, size_t at)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

inline std::string le32_bytes(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

inline uint32_t crc_of(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw-inflates `body` completely; false unless the deflate stream ends
// exactly at the end of `body`.
inline bool raw_inflate(const std::string& body, std::string* out)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    out->clear();
    int ret;
    char buf[65536];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        ret = inflate(&z, Z_NO_FLUSH);
        out->append(buf, sizeof buf - z.avail_out);
    } while (ret == Z_OK);
    const bool ended = ret == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return ended;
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
    if (le32(member, member.size() - 8) != crc_of(data))
        return "wrong CRC-32";
    if (le32(member, member.size() - 4) != static_cast<uint32_t>(data.size()))
        return "wrong ISIZE";
    return "";
}

}  // namespace tamwicktest
