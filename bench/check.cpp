/*
 * Compares the results of the functions under test with the expected bytes, piece by piece through
 * a 64 KiB buffer. A member in memory is inflated as raw deflate data while its header and trailer
 * are checked by hand; files are read plainly or through gzread. For both kinds of file a Repeated
 * object tracks the position in the repeated data set, so the expected contents never have to
 * exist in full.
 */
#include "check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bench {

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrailerSize = 8;
constexpr size_t kChunk = 1 << 16;

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The cast keeps a top byte of 0x80
// or more from shifting into the sign bit of an int.
unsigned long get32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24;
}

// Compares a stream of pieces with `size` bytes of `unit` repeated.
class Repeated {
public:
    // Keeps a reference to unit, which must outlive the object and must not be empty, since
    // positions are taken modulo its size.
    Repeated(const std::string& unit, size_t size) : unit_(unit), left_(size) {}
    // Pieces may cut the unit anywhere. With unit "abc" and size 7, "abca" is compared as "abc"
    // and "a", and "bca" then continues at position 1.
    bool next(const char* p, size_t n)
    {
        if (n > left_)
            return false;
        left_ -= n;
        while (n > 0) {
            const size_t k = std::min(n, unit_.size() - at_);
            if (std::memcmp(p, unit_.data() + at_, k) != 0)
                return false;
            at_ = (at_ + k) % unit_.size();
            p += k;
            n -= k;
        }
        return true;
    }
    // Needed after the last piece, because a stream that ends early has matched so far.
    bool done() const { return left_ == 0; }

private:
    const std::string& unit_;
    size_t left_;
    size_t at_ = 0;
};

}  // namespace

bool member_holds(std::string_view member, std::string_view data)
{
    const auto* m = reinterpret_cast<const unsigned char*>(member.data());
    // With no flags set the header is exactly 10 bytes, so the deflate data starts at a fixed
    // place.
    if (member.size() < kHeaderSize + kTrailerSize || m[0] != 0x1F || m[1] != 0x8B || m[2] != 8 ||
        m[3] != 0)
        return false;
    z_stream zs{};
    // Negative window bits select raw deflate without a wrapper.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    zs.next_in = const_cast<unsigned char*>(m + kHeaderSize);
    zs.avail_in = static_cast<uInt>(member.size() - kHeaderSize - kTrailerSize);
    std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
    size_t at = 0;
    bool same = true;
    int rc = Z_OK;
    while (same && rc == Z_OK) {
        zs.next_out = out.get();
        zs.avail_out = kChunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t have = kChunk - zs.avail_out;
        // The length test comes first, so memcmp never reads past the end of data.
        same = at + have <= data.size() && std::memcmp(out.get(), data.data() + at, have) == 0;
        at += have;
    }
    inflateEnd(&zs);
    const unsigned char* t = m + member.size() - kTrailerSize;
    const auto* d = reinterpret_cast<const unsigned char*>(data.data());
    // The input must be used up too, which rules out extra bytes between the deflate data and the
    // trailer.
    return same && rc == Z_STREAM_END && at == data.size() && zs.avail_in == 0 &&
           get32(t) == crc32(0, d, static_cast<uInt>(data.size())) &&
           get32(t + 4) == (data.size() & 0xFFFFFFFFul);
}

bool file_holds(const std::string& path, const std::string& unit, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    Repeated want(unit, size);
    std::unique_ptr<char[]> buf(new char[kChunk]);
    bool same = true;
    size_t got;
    while (same && (got = std::fread(buf.get(), 1, kChunk, f)) > 0)
        same = want.next(buf.get(), got);
    std::fclose(f);
    return same && want.done();
}

bool gzip_file_holds(const std::string& path, const std::string& unit, size_t size)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    Repeated want(unit, size);
    std::unique_ptr<char[]> buf(new char[kChunk]);
    bool same = true;
    int got;
    while (same && (got = gzread(f, buf.get(), kChunk)) > 0)
        same = want.next(buf.get(), got);
    // gzclose stands first so that the file is closed in every case. A got of 0 is the end of the
    // data; a read error gives -1.
    return gzclose(f) == Z_OK && same && got == 0 && want.done();
}

}  // namespace bench
