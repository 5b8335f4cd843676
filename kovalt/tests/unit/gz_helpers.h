// zlib-built references for the kovalt tests: what a member of given data
// and level must hold, and gzip data written by zlib's own gzip wrapper.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace kvttest {

// `data` deflated by zlib with `window_bits` (-15 raw, 31 gzip wrapper),
// memory level 8 and the default strategy.
inline std::string zlib_deflate(const std::string& data, int level, int window_bits)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// The raw deflate stream kovalt must write for `data` at `level`.
inline std::string raw_deflate(const std::string& data, int level)
{
    return zlib_deflate(data, level, -15);
}

inline std::string le32(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

inline uint32_t crc_of(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

const std::string kHeader("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);

// The member kovalt must write for `data` at `level`.
inline std::string expected_member(const std::string& data, int level)
{
    return kHeader + raw_deflate(data, level) + le32(crc_of(data)) +
           le32(static_cast<uint32_t>(data.size()));
}

// A gzip member written by zlib's gzip wrapper (its own header bytes).
inline std::string zlib_gzip(const std::string& data, int level = 6)
{
    return zlib_deflate(data, level, 15 + 16);
}

// Decompresses one gzip member with zlib; `ok` tells whether it was a
// complete member with matching CRC-32 and length.
inline std::string zlib_gunzip(const std::string& member, bool* ok)
{
    z_stream s{};
    inflateInit2(&s, 15 + 16);
    std::string out;
    char buf[65536];
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    s.avail_in = static_cast<uInt>(member.size());
    int rc;
    do {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(buf, sizeof buf - s.avail_out);
    } while (rc == Z_OK);
    *ok = rc == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return out;
}

}  // namespace kvttest
