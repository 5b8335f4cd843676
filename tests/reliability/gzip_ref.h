// Reference gzip pieces from zlib itself, for checking what the packages
// write and for building the members they must read.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace reftest {

// zlib's reading of the gzip member at the start of `in`, with every check
// zlib makes (header, header CRC, CRC-32, ISIZE); nullopt when it refuses.
inline std::optional<std::string> gunzip(const std::string& in)
{
    z_stream s{};
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char chunk[16384];
    int rc;
    do {
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - s.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&s);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

inline std::string raw_deflate(const std::string& data, int level = 6)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

inline void put_le32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

inline uint32_t crc(const std::string& s)
{
    return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
}

// The gzip flag bits of RFC 1952.
constexpr int kFText = 0x01, kFHcrc = 0x02, kFExtra = 0x04, kFName = 0x08, kFComment = 0x10;

// A complete member of `data` whose header carries the fields that `flg`
// announces: a 6-byte extra field, a file name, a comment, a correct header CRC.
inline std::string member(const std::string& data, int flg = 0, uint32_t isize_claim = 0,
                          bool claim = false)
{
    std::string m("\x1F\x8B\x08", 3);
    m.push_back(static_cast<char>(flg));
    m.append("\x00\x00\x00\x00\x00\x03", 6);
    if (flg & kFExtra)
        m.append("\x06\x00" "AB\x02\x00xy", 8);
    if (flg & kFName)
        m.append("notes.txt", 10);
    if (flg & kFComment)
        m.append("made by zlib", 13);
    if (flg & kFHcrc) {
        const uint32_t c = crc(m);
        m.push_back(static_cast<char>(c));
        m.push_back(static_cast<char>(c >> 8));
    }
    m += raw_deflate(data);
    put_le32(m, crc(data));
    put_le32(m, claim ? isize_claim : static_cast<uint32_t>(data.size()));
    return m;
}

}  // namespace reftest
