// Plain zlib code doing each worker function's job, with the same level,
// the same copy sizes and the same data: the yardstick of the throughput
// table.  The file writer's is how zlib's gzip-file writer of old did it.
#include "jobs.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {

namespace {

constexpr unsigned char kHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
constexpr size_t kHeaderSize = sizeof kHeader;
// The CRC-32 and the input length, four bytes each.
constexpr size_t kTrailerSize = 8;
constexpr unsigned kFileChunk = 32768;
constexpr unsigned kDescriptorChunk = 4096;

// This deleter drops fclose's result, so the writers release() the stream and close it themselves
// on success, where a failed last flush must count.
struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using File = std::unique_ptr<FILE, FileCloser>;
struct FreeBlock { void operator()(void* p) const { std::free(p); } };
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// Stores the low 32 bits of `v`, lowest byte first: 0x01020304 becomes 04 03 02 01. A length of 4
// GiB or more thus wraps, as gzip's length field does.
void put32(unsigned char* p, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

const unsigned char* bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Reads `in` by gzread `chunk` bytes at a time, gives each piece to `put`,
// and closes `in`.
template <typename Put>
bool gunzip_into(gzFile in, unsigned chunk, Put put)
{
    // Sized for the largest chunk in use; `chunk` must not exceed kFileChunk.
    unsigned char buf[kFileChunk];
    int got = 0;
    bool ok = in != nullptr;
    while (ok && (got = gzread(in, buf, chunk)) > 0)
        ok = put(buf, static_cast<size_t>(got));
    // gzclose comes before `ok` in the condition so that `in` is closed even when `put` failed. A
    // negative `got` is a read error, zero the normal end.
    return in && gzclose(in) == Z_OK && ok && got >= 0;
}

}  // namespace

bool ref_deflate_file(const Case& c)
{
    File in(std::fopen(c.source.c_str(), "rb"));
    // The target is opened only once the source is, so a missing source leaves an existing target
    // untouched.
    File out(in ? std::fopen(c.target.c_str(), "wb") : nullptr);
    z_stream zs{};
    // Negative window bits select raw deflate data; the gzip header and trailer are written by
    // hand around it.
    if (!out || deflateInit2(&zs, c.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    unsigned char inbuf[kFileChunk];
    unsigned char outbuf[kFileChunk];
    bool ok = std::fwrite(kHeader, 1, kHeaderSize, out.get()) == kHeaderSize;
    unsigned long crc = crc32(0, nullptr, 0);
    unsigned long total = 0;
    zs.next_out = outbuf;
    zs.avail_out = kFileChunk;
    // Only an empty read asks for Z_FINISH. A file of 40000 bytes takes three passes: 32768, 7232
    // and 0 bytes, the last one flushing what deflate still holds. An empty file goes straight to
    // that last pass.
    for (int flush = Z_NO_FLUSH; ok && flush != Z_FINISH;) {
        const size_t got = std::fread(inbuf, 1, kFileChunk, in.get());
        ok = !std::ferror(in.get());
        crc = crc32(crc, inbuf, static_cast<uInt>(got));
        total += got;
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = inbuf;
        zs.avail_in = static_cast<uInt>(got);
        int rc = Z_OK;
        // Without Z_FINISH the loop stops once the input is used up, and output may stay in
        // `outbuf` for the next pass. With it, the loop goes on until Z_STREAM_END. The buffer is
        // written out only when full or at the end.
        while (ok && (zs.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END))) {
            rc = deflate(&zs, flush);
            ok = rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR;
            if (zs.avail_out == 0 || rc == Z_STREAM_END) {
                const size_t have = kFileChunk - zs.avail_out;
                ok = ok && std::fwrite(outbuf, 1, have, out.get()) == have;
                zs.next_out = outbuf;
                zs.avail_out = kFileChunk;
            }
        }
    }
    deflateEnd(&zs);
    unsigned char trailer[kTrailerSize];
    put32(trailer, crc);
    put32(trailer + 4, total);
    ok = ok && std::fwrite(trailer, 1, kTrailerSize, out.get()) == kTrailerSize;
    return std::fclose(out.release()) == 0 && ok;
}

bool ref_inflate_file(const Case& c)
{
    gzFile in = gzopen(c.packed.c_str(), "rb");
    File out(std::fopen(c.target.c_str(), "wb"));
    // The callback tests `out` because the target may have failed to open; the return tests it
    // again for data that is empty and never reaches the callback.
    const bool copied = gunzip_into(in, kFileChunk, [&](const unsigned char* p, size_t n) {
        return out && std::fwrite(p, 1, n, out.get()) == n;
    });
    return out && std::fclose(out.release()) == 0 && copied;
}

bool ref_gzip_descriptor(const Case& c)
{
    const Fd in(open(c.source.c_str(), O_RDONLY));
    const int fd = in.fd < 0 ? -1 : open(c.target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    gzFile out = fd < 0 ? nullptr : gzdopen(fd, "wb");
    // gzdopen takes over the descriptor only when it succeeds, after which gzclose closes it; on
    // failure it is still ours to close.
    if (!out) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    unsigned char buf[kDescriptorChunk];
    ssize_t got;
    while ((got = read(in.fd, buf, kDescriptorChunk)) > 0 &&
           gzwrite(out, buf, static_cast<unsigned>(got)) == got) {
    }
    // `got` is zero only when read() reached the end of the file. A read error leaves it negative
    // and a short gzwrite leaves it positive, so both report failure.
    return gzclose(out) == Z_OK && got == 0;
}

bool ref_gunzip_descriptor(const Case& c)
{
    const int fd = open(c.packed.c_str(), O_RDONLY);
    gzFile in = fd < 0 ? nullptr : gzdopen(fd, "rb");
    if (!in && fd >= 0)
        close(fd);
    const Fd out(in ? open(c.target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666) : -1);
    const bool copied = gunzip_into(in, kDescriptorChunk, [&](const unsigned char* p, size_t n) {
        // A short write counts as a failure and is not resumed.
        return out.fd >= 0 && write(out.fd, p, n) == static_cast<ssize_t>(n);
    });
    return copied && out.fd >= 0;
}

bool ref_deflate_string(const Case& c)
{
    const size_t n = c.size;
    z_stream zs{};
    if (deflateInit2(&zs, c.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // With deflateBound's room, one deflate call with Z_FINISH can take the whole input, so any
    // result but Z_STREAM_END is a failure.
    const size_t room = deflateBound(&zs, n);
    Block block(static_cast<unsigned char*>(std::malloc(room + kHeaderSize + kTrailerSize)));
    unsigned char* p = block.get();
    // Starting from an error code lets a failed allocation pass through deflateEnd like the other
    // outcomes.
    int rc = Z_MEM_ERROR;
    if (p) {
        std::memcpy(p, kHeader, kHeaderSize);
        zs.next_in = const_cast<unsigned char*>(bytes(c.unit));
        zs.avail_in = static_cast<uInt>(n);
        zs.next_out = p + kHeaderSize;
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, Z_FINISH);
    }
    const size_t s = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    put32(p + kHeaderSize + s, crc32(0, bytes(c.unit), static_cast<uInt>(n)));
    put32(p + kHeaderSize + s + 4, n);
    return true;
}

bool ref_compress_string(const Case& c)
{
    const size_t n = c.size;
    // compress() writes a 2-byte zlib header, the deflate data and a 4-byte
    // Adler-32.  Written from offset 8, the header lands where the gzip
    // header's XFL and OS go and the Adler-32 where the CRC-32 goes.
    const size_t bound = compressBound(n);
    // The length ends at offset k + 12, hence the 12 extra bytes. For k = 20 the zlib stream fills
    // 8 to 27, the CRC-32 replaces the Adler-32 at 24 to 27, and the length takes 28 to 31.
    Block block(static_cast<unsigned char*>(std::malloc(bound + 12)));
    unsigned char* p = block.get();
    uLongf k = bound;
    // compress() works at zlib's default level, so c.level plays no part here.
    if (!p || compress(p + 8, &k, bytes(c.unit), n) != Z_OK)
        return false;
    // Must follow compress(), whose two header bytes at offsets 8 and 9 are overwritten here.
    std::memcpy(p, kHeader, kHeaderSize);
    p[9] = 0xFF;
    put32(p + k + 4, crc32(0, bytes(c.unit), static_cast<uInt>(n)));
    put32(p + k + 8, n);
    return true;
}

bool ref_inflate_string(const Case& c)
{
    const std::string& m = c.member;
    // malloc(0) may return null, which would look like a failed allocation, so empty data still
    // gets one byte.
    Block block(static_cast<unsigned char*>(std::malloc(c.size ? c.size : 1)));
    z_stream zs{};
    // The size test keeps the subtraction for avail_in from wrapping. inflateInit2 comes last so
    // that an early return leaves no zlib state to free.
    if (m.size() < kHeaderSize + kTrailerSize || !block || inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    zs.next_in = const_cast<unsigned char*>(bytes(m)) + kHeaderSize;
    zs.avail_in = static_cast<uInt>(m.size() - kHeaderSize - kTrailerSize);
    zs.next_out = block.get();
    zs.avail_out = static_cast<uInt>(c.size);
    // The output room is exactly c.size: longer data cannot reach Z_STREAM_END, and shorter data
    // is caught by comparing `produced`.
    const int rc = inflate(&zs, Z_FINISH);
    const size_t produced = zs.total_out;
    inflateEnd(&zs);
    return rc == Z_STREAM_END && produced == c.size;
}

}  // namespace bench
