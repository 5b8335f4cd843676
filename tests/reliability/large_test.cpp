// Data past 4 GiB, where zlib's 32-bit counts and crc32()'s 32-bit length
// no longer reach: kvtDeflateString on 4 GiB and 1000 bytes.  The member's
// CRC-32 and ISIZE must be what zlib computes over the whole data, and
// zlib's reader, which checks both, must give the data back.
//
// Too large and slow for make check (some 7 GB of memory): make check-large
// runs it.  It prints the time and the peak memory it took.
#include "gzip_ref.h"
#include "rexx_call.h"
#include "test_files.h"

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using Entry = ULONG (*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

constexpr size_t kMiB = size_t{1} << 20;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peak_rss_mib()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// `n` bytes of text; every MiB is a block of word_text stamped with its own
// number, so that no two MiB are alike.
std::string large_text(size_t n)
{
    const std::string block = rexxtest::word_text(kMiB, 31);
    std::string data(n, '\0');
    for (size_t at = 0, index = 0; at < n; at += kMiB, ++index) {
        const size_t len = std::min(kMiB, n - at);
        std::memcpy(&data[at], block.data(), len);
        const std::string stamp = "[" + std::to_string(index) + "]";
        std::memcpy(&data[at], stamp.data(), std::min(stamp.size(), len));
    }
    return data;
}

// zlib's reading of `member`, compared piece by piece with `data` as it
// comes, feeding zlib less than 4 GiB at a time.  Empty when all is well.
std::string zlib_reading_fault(const std::string& member, const std::string& data)
{
    z_stream s{};
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK)
        return "inflateInit2 failed";
    std::string chunk(4 * kMiB, '\0');
    size_t fed = 0, compared = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (s.avail_in == 0 && fed < member.size()) {
            const size_t piece = std::min<size_t>(member.size() - fed, 1u << 30);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data() + fed));
            s.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        s.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
        s.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&s, Z_NO_FLUSH);
        const size_t got = chunk.size() - s.avail_out;
        if (got > data.size() - compared || data.compare(compared, got, chunk, 0, got) != 0) {
            inflateEnd(&s);
            return "differs from the data after byte " + std::to_string(compared);
        }
        compared += got;
    }
    inflateEnd(&s);
    if (rc != Z_STREAM_END)
        return std::string("zlib refuses it: ") + (s.msg ? s.msg : std::to_string(rc));
    if (compared != data.size())
        return "ends after " + std::to_string(compared) + " bytes";
    return "";
}

TEST(LargeData, KvtDeflateStringPastFourGiB)
{
    const size_t n = (size_t{4} << 30) + 1000;
    auto start = Clock::now();
    const std::string data = large_text(n);
    std::printf("data: %zu bytes made in %.1f s\n", n, seconds_since(start));

    auto entry = reinterpret_cast<Entry>(rexxtest::kovalt().symbol("KVTDEFLATESTRING"));
    ASSERT_NE(entry, nullptr);
    // The data are passed in place: the usual harness would copy them.
    RXSTRING args[2];
    args[0].strptr = const_cast<char*>(data.data());
    args[0].strlength = n;
    char level[] = "1";
    args[1].strptr = level;
    args[1].strlength = 1;
    char buffer[256];
    RXSTRING result;
    result.strptr = buffer;
    result.strlength = sizeof buffer;
    start = Clock::now();
    ASSERT_EQ(entry("kvtDeflateString", 2, args, "SESSION", &result), 0u);
    const double call_seconds = seconds_since(start);
    ASSERT_NE(result.strptr, buffer) << "status " << std::string(result.strptr, result.strlength);
    const std::string member(result.strptr, result.strlength);
    RexxFreeMemory(result.strptr);
    std::printf("kvtDeflateString, level 1: %zu bytes in %.1f s (%.0f MB/s)\n", member.size(),
                call_seconds, n / call_seconds / 1e6);

    ASSERT_GE(member.size(), 20u);
    start = Clock::now();
    const unsigned long crc = crc32_z(crc32(0L, Z_NULL, 0),
                                      reinterpret_cast<const Bytef*>(data.data()), n);
    EXPECT_EQ(reftest::get_le32(member, member.size() - 8), static_cast<uint32_t>(crc))
        << "CRC-32";
    EXPECT_EQ(reftest::get_le32(member, member.size() - 4), static_cast<uint32_t>(n)) << "ISIZE";
    EXPECT_EQ(zlib_reading_fault(member, data), "");
    std::printf("checked with zlib in %.1f s; peak resident size %ld MiB\n", seconds_since(start),
                peak_rss_mib());
}

}  // namespace
