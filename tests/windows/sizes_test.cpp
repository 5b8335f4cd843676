// A result longer than an RXSTRING's length can describe (32 bits on
// Windows, for 64-bit programs too) is refused as want of memory, never
// truncated or written past its block.
#include "gzip_ref.h"
#include "host_hooks.h"
#include "rexx_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using rexxtest::Arg;

// Raw deflate data of `n` zero bytes, level 9, ended by `flush`.
std::string deflated_zeros(size_t n, int flush)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(n, '\0');
    std::string out(deflateBound(&z, n) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A member of `mebibytes` MiB and then `tail` bytes of zeros, made without
// holding them: a full flush ends the deflate data of one MiB on a byte with
// nothing carried over, so that piece can stand any number of times in a
// row.  Its CRC-32 is left 0: DetmwkString does not look at it.
std::string member_of_zeros(size_t mebibytes, size_t tail)
{
    const std::string mebibyte = deflated_zeros(size_t{1} << 20, Z_FULL_FLUSH);
    std::string member("\x1F\x8B\x08\0\0\0\0\0\0\xFF", 10);
    member.reserve(10 + mebibyte.size() * mebibytes + 1024);
    for (size_t i = 0; i < mebibytes; ++i)
        member += mebibyte;
    const uint64_t size = (uint64_t{mebibytes} << 20) + tail;
    return member + deflated_zeros(tail, Z_FINISH) + reftest::le32_bytes(0) +
           reftest::le32_bytes(static_cast<uint32_t>(size));
}

// The fault once seen on 64-bit Windows: 4 GiB and 64 KiB of zeros, whose
// ISIZE (65536) is that length modulo 2^32, were joined into a block of
// 65536 bytes.
TEST(Sizes, DetmwkStringPastFourGibibytesIsRefused)
{
    // The same making, smaller, gives a member that inflates to its zeros.
    const std::string small = member_of_zeros(8, 65536);
    auto ok = rexxtest::tamwick().call("DETMWKSTRING",
                                       {Arg(std::to_string(small.size())), Arg(small)});
    ASSERT_EQ(ok.rc, 0u);
    ASSERT_EQ(ok.value.size(), (size_t{8} << 20) + 65536);
    EXPECT_EQ(ok.value.find_first_not_of('\0'), std::string::npos);

    const std::string member = member_of_zeros(4096, 65536);
    EXPECT_LT(member.size(), 5u << 20);
    auto r = rexxtest::tamwick().call("DETMWKSTRING",
                                      {Arg(std::to_string(member.size())), Arg(member)});
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
    EXPECT_EQ(hosttest::live_blocks(), 0);
}

}  // namespace
