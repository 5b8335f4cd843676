// Reference gzip pieces from zlib itself, for checking what the packages
// write and for building the members they must read.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace reftest {

// `data` deflated by zlib at `level` with `window_bits` (-15 raw deflate,
// 15 + 16 zlib's own gzip wrapper), memory level 8, default strategy.
inline std::string deflate_with(const std::string& data, int level, int window_bits)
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

inline std::string raw_deflate(const std::string& data, int level = 6)
{
    return deflate_with(data, level, -MAX_WBITS);
}

// Inflates the stream at the start of `in` (`window_bits` as for
// deflate_with, with every check zlib makes) into `out`.  True when the
// stream ended properly; `exact` then tells whether it ended at the end of `in`.
inline bool inflate_with(const std::string& in, int window_bits, std::string* out,
                         bool* exact = nullptr)
{
    z_stream s{};
    out->clear();
    if (inflateInit2(&s, window_bits) != Z_OK)
        return false;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    char chunk[65536];
    int rc;
    do {
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        out->append(chunk, sizeof chunk - s.avail_out);
    } while (rc == Z_OK);
    if (exact)
        *exact = s.avail_in == 0;
    inflateEnd(&s);
    return rc == Z_STREAM_END;
}

// zlib's reading of the gzip member at the start of `in`, with every check
// zlib makes (header, header CRC, CRC-32, ISIZE); nullopt when it refuses.
inline std::optional<std::string> gunzip(const std::string& in)
{
    std::string out;
    if (!inflate_with(in, 16 + MAX_WBITS, &out))
        return std::nullopt;
    return out;
}

// Numbers of the gzip trailer: four bytes, least significant first.
inline std::string le32_bytes(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

// `size` bytes of 'z' with every 4 KiB marked by its offset and the
// offset's complement, so that a misplaced or repeated page shows.
inline std::string marked_pages(size_t size)
{
    std::string data(size, 'z');
    for (size_t i = 0; i + 8 <= size; i += 4096)
        data.replace(i, 8, le32_bytes(static_cast<uint32_t>(i)) + le32_bytes(~static_cast<uint32_t>(i)));
    return data;
}

inline uint32_t get_le32(const std::string& s, size_t at)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

inline uint32_t crc_of(const std::string& s)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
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
        const uint32_t c = crc_of(m);
        m.push_back(static_cast<char>(c));
        m.push_back(static_cast<char>(c >> 8));
    }
    m += raw_deflate(data);
    m += le32_bytes(crc_of(data));
    m += le32_bytes(claim ? isize_claim : static_cast<uint32_t>(data.size()));
    return m;
}

}  // namespace reftest
