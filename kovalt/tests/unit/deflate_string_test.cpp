// kvtDeflateString: the member it builds, its levels and its failures.

#include "gz_helpers.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <tuple>

using rexxtest::Arg;
using namespace kvttest;

namespace {

using rexxtest::operator<<;

// Runs the KVTDEFLATESTRING entry and checks the gzip member it returns. The tests go through this
// one helper, and the result is compared byte for byte with expected_member, which joins the fixed
// header, zlib's raw deflate stream, the CRC-32 and the length. Random data are instead
// decompressed with zlib and held to a size limit. A member comes back in allocated storage with
// the supplied buffer left alone, while a refused level gives return code 0 and the text "2"
// without allocation.
rexxtest::CallResult deflate_string(const std::vector<Arg>& args)
{
    return rexxtest::kovalt().call("KVTDEFLATESTRING", args);
}

TEST(DeflateString, EmptyDataIsTheTwentyByteMember)
{
    auto r = deflate_string({Arg("")});
    ASSERT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.allocated);
    // Ten header bytes, the two-byte deflate stream of no data and eight zero bytes make 20: both
    // the CRC-32 and the length of empty data are 0.
    EXPECT_EQ(r.value, kHeader + std::string("\x03\x00", 2) + std::string(8, '\0'));
    EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << "the supplied buffer is not written";
}

TEST(DeflateString, ThreeHundredBytesEndWithTheirLength)
{
    const std::string data = rexxtest::sample_text(300);
    auto r = deflate_string({Arg(data)});
    // This must stop the test on failure, because size() - 4 below would wrap around for a result
    // shorter than four bytes.
    ASSERT_GE(r.value.size(), 20u);
    // The length is stored low byte first: 300 is 0x012C, so the member ends with 2C 01 00 00.
    EXPECT_EQ(r.value.substr(r.value.size() - 4), std::string("\x2C\x01\x00\x00", 4));
    EXPECT_EQ(r.value, expected_member(data, 6));
}

class DeflateStringLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DeflateStringLevels, MemberIsHeaderZlibDeflateAndTrailer)
{
    // Text that compresses is followed by bytes that do not, so one member has to cope with both
    // kinds of data.
    const std::string data = rexxtest::sample_text(70000) + rexxtest::random_bytes(20000, 2);
    auto r = deflate_string({Arg(data), GetParam().level});
    ASSERT_EQ(r.rc, 0u);
    // Comparing inside EXPECT_TRUE keeps the whole binary member out of the failure message, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(r.value == expected_member(data, GetParam().expected));
}

// Leading zeros do not count against the range, so "007" is 7, and an omitted level gives 6.
INSTANTIATE_TEST_SUITE_P(
    KvtDeflateString, DeflateStringLevels,
    ::testing::Values(LevelCase{Arg("0"), 0}, LevelCase{Arg("1"), 1}, LevelCase{Arg("2"), 2},
                      LevelCase{Arg("3"), 3}, LevelCase{Arg("4"), 4}, LevelCase{Arg("5"), 5},
                      LevelCase{Arg("6"), 6}, LevelCase{Arg("7"), 7}, LevelCase{Arg("8"), 8},
                      LevelCase{Arg("9"), 9},
                      // the run of leading digits is the level
                      LevelCase{Arg("7x"), 7}, LevelCase{Arg("007"), 7}, LevelCase{Arg("9 "), 9},
                      LevelCase{std::nullopt, 6}),
    rexxtest::RowName());

struct RefusedLevel {
    const char* name;
    const char* level;
};

class DeflateStringRefusedLevel : public ::testing::TestWithParam<RefusedLevel> {};

TEST_P(DeflateStringRefusedLevel, GivesStatusTwo)
{
    const char* level = GetParam().level;
    auto r = deflate_string({Arg("data"), Arg(level)});
    // The call itself is well formed, so the return code stays 0 and the refusal shows in the
    // result text. A level with no leading digit is a different case and is rejected with code 40.
    EXPECT_EQ(r.rc, 0u) << level;
    EXPECT_EQ(r.value, "2") << level;
    EXPECT_FALSE(r.allocated) << level;
}

// The last two rows are about overflow: 2147483648 is one more than a signed 32-bit integer holds,
// and 23 nines exceed 64 bits. Neither may wrap round into the range 0 to 9.
INSTANTIATE_TEST_SUITE_P(
    KvtDeflateString, DeflateStringRefusedLevel,
    ::testing::Values(RefusedLevel{"ten", "10"}, RefusedLevel{"twelve", "12"},
                      RefusedLevel{"ninety nine", "99"}, RefusedLevel{"two GiB", "2147483648"},
                      RefusedLevel{"23 nines", "99999999999999999999999"}),
    rexxtest::RowName());

// Random data do not compress: the member must still fit the block of
// n + n/1000 + 15 + 18 bytes and decompress to the data.
using rexxtest::ByteCount;

class DeflateStringIncompressible : public ::testing::TestWithParam<std::tuple<ByteCount, Level>> {};

TEST_P(DeflateStringIncompressible, AtEveryLevel)
{
    const auto& [count, at] = GetParam();
    const size_t size = count.n;
    const int level = at.level;
    const std::string data = rexxtest::random_bytes(size, static_cast<unsigned>(size));
    auto r = deflate_string({Arg(data), Arg(std::to_string(level))});
    ASSERT_EQ(r.rc, 0u);
    ASSERT_GE(r.value.size(), 20u) << "size " << size << " level " << level;
    // For 1000 bytes the limit is 1000 + 1 + 15 + 18 = 1034, where 18 is the 10-byte header plus
    // the 8-byte trailer. For one byte the division gives 0 and the limit is 34.
    EXPECT_LE(r.value.size(), size + size / 1000 + 15 + 18);
    EXPECT_EQ(r.value.substr(0, 10), kHeader);
    bool ok = false;
    EXPECT_TRUE(zlib_gunzip(r.value, &ok) == data) << "size " << size << " level " << level;
    // The data can match although the trailer is wrong or bytes follow the member, and ok turns
    // false in those cases.
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(KvtDeflateString, DeflateStringIncompressible,
                         ::testing::Combine(::testing::Values(ByteCount{1}, ByteCount{1000},
                                                              ByteCount{65536}, ByteCount{1 << 20}),
                                            ::testing::ValuesIn(every_level())),
                         rexxtest::RowName());

TEST(DeflateString, ZeroBytesAreCompressedAndCounted)
{
    // The explicit length is needed: without it the string would end at the first zero byte and be
    // empty.
    const std::string data("\0\0a\0", 4);
    auto r = deflate_string({Arg(data), Arg("9")});
    EXPECT_EQ(r.value, expected_member(data, 9));
}

}  // namespace
