// kvtInflateString: the header forms it takes, what it ignores, and where
// it gives status "2".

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

// Feeds hand-built gzip members to KVTINFLATESTRING and compares the result with the original data
// or with the status "2". Members are put together from a header, a raw deflate stream and a
// trailer, so a test can change one part and keep the others. The header must be well formed and
// the deflate data complete, but the trailer's values and anything behind the first member are not
// examined. Later tests use highly compressible and very large data to exercise the growth of the
// result block.
rexxtest::CallResult inflate_string(const std::string& member)
{
    return rexxtest::kovalt().call("KVTINFLATESTRING", {Arg(member)});
}

// Line ends, the byte 0x1A and a zero byte come first, so treating the data as text or as a C
// string would alter or shorten them. The zero is added separately because a literal would end
// there.
const std::string kData = "Data\r\n\x1A" + std::string(1, '\0') + rexxtest::sample_text(5000);
// This and the trailer are computed from kData and have to be defined after it.
const std::string kDeflate = raw_deflate(kData, 6);
const std::string kTrailer = le32_bytes(crc_of(kData)) + le32_bytes(static_cast<uint32_t>(kData.size()));

// A header with the given flags and the optional fields they announce.
std::string header(unsigned char flags)
{
    // The optional fields must follow the order of the gzip format: extra field, name, comment,
    // header CRC. That is why flag 0x02 is tested last.
    std::string h = kHeader;
    h[3] = static_cast<char>(flags);
    // The field is a two-byte length, low byte first, and then five bytes, 7 in all. The literal
    // is split because A to E are hex digits and would otherwise be read as part of the \x00
    // escape.
    if (flags & 0x04)
        h += std::string("\x05\x00" "ABCDE", 7);
    // The count of 9 takes in the zero byte that ends the name, and the comment's count of 10 does
    // the same.
    if (flags & 0x08)
        h += std::string("name.txt\0", 9);
    if (flags & 0x10)
        h += std::string("a comment\0", 10);
    if (flags & 0x02)
        h += "\x12\x34";  // not the header's CRC: it is not checked
    return h;
}

using rexxtest::MadeData;

// The rows hold functions, so the data are made when a test asks for them and not when the table
// is set up.
const MadeData kRoundTripData[] = {
    {"empty", [] { return std::string(); }},
    {"one letter", [] { return std::string("x"); }},
    {"text", [] { return kData; }},
    {"random", [] { return rexxtest::random_bytes(100000, 4); }},
};

class InflateStringRoundTrip : public ::testing::TestWithParam<std::tuple<MadeData, Level>> {};

TEST_P(InflateStringRoundTrip, WithDeflateStringAtEveryLevel)
{
    const auto& [set, at] = GetParam();
    const std::string data = set.make();
    const int level = at.level;
    // The status of this call is not checked separately: if it failed, its text would be no member
    // and the comparison below would fail.
    auto member = rexxtest::kovalt().call("KVTDEFLATESTRING", {Arg(data), Arg(std::to_string(level))});
    auto r = inflate_string(member.value);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.value == data) << "size " << data.size() << " level " << level;
}

INSTANTIATE_TEST_SUITE_P(KvtInflateString, InflateStringRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRoundTripData),
                                            ::testing::ValuesIn(every_level())),
                         rexxtest::RowName());

class InflateStringHeaders : public ::testing::TestWithParam<unsigned char> {};

TEST_P(InflateStringHeaders, OptionalFieldsAreSkipped)
{
    // All the headers are followed by the same stream and trailer, so a field skipped by one byte
    // too many or too few breaks the decoding.
    const std::string member = header(GetParam()) + kDeflate + kTrailer;
    auto r = inflate_string(member);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.allocated);
    EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << "the supplied buffer is not written";
    EXPECT_TRUE(r.value == kData);
    // Cut anywhere inside the header, or with fewer than 8 bytes behind it.
    const std::string h = header(GetParam());
    // With no flags the header has 10 bytes and the cuts run from 0 to 17. With 0x1F it has 10 + 7
    // + 9 + 10 + 2 = 38 and they run to 45, so that at most 7 bytes follow the header, less than a
    // trailer.
    for (size_t cut = 0; cut < h.size() + 8; ++cut)
        EXPECT_EQ(inflate_string((h + kDeflate).substr(0, cut)).value, "2") << "cut " << cut;
}

// 0x01 announces no field, the next four announce one each, 0x1E announces all four together, and
// 0x1F adds 0x01 to them.
INSTANTIATE_TEST_SUITE_P(KvtInflateString, InflateStringHeaders,
                         ::testing::Values(0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1E, 0x1F),
                         [](const ::testing::TestParamInfo<unsigned char>& info) {
                             // The value is promoted to int, so the name holds a decimal number:
                             // 0x1F becomes Flags31.
                             return "Flags" + std::to_string(info.param);
                         });

struct Field {
    const char* name;
    unsigned char flag;
};

class InflateStringUnendingField : public ::testing::TestWithParam<Field> {};

TEST_P(InflateStringUnendingField, WithoutItsZeroByteIsRefused)
{
    // The 40 letters contain no zero byte, so a search for the end of the name or comment reaches
    // the end of the input and has to stop there.
    std::string member = kHeader + std::string(40, 'n');
    member[3] = static_cast<char>(GetParam().flag);
    EXPECT_EQ(inflate_string(member).value, "2");
}

INSTANTIATE_TEST_SUITE_P(KvtInflateString, InflateStringUnendingField,
                         ::testing::Values(Field{"name", 0x08}, Field{"comment", 0x10}),
                         rexxtest::RowName());

TEST(InflateString, AnExtraFieldLongerThanTheInputIsRefused)
{
    // The length bytes FF FF announce 65535 bytes where 30 follow, so skipping by the announced
    // length would go far past the input.
    std::string member = kHeader + std::string("\xFF\xFF", 2) + std::string(30, 'e');
    member[3] = 0x04;
    EXPECT_EQ(inflate_string(member).value, "2");
}

struct Outcome {
    const char* name;
    std::string member;
    std::string want;  // the result: data or the status text
};

class InflateStringOutcomes : public ::testing::TestWithParam<Outcome> {};

TEST_P(InflateStringOutcomes, Result)
{
    // Code 0 is expected for good and bad members alike. Data that happen to be "2" have the same
    // value as the status, so this comparison cannot tell them apart.
    auto r = inflate_string(GetParam().member);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.value == GetParam().want) << "got " << r.value.size() << " bytes";
}

// Offsets 0 to 9 fall in the header, and 10 is the first byte of the deflate data.
std::string with_byte(size_t at, char value)
{
    std::string m = kHeader + kDeflate + kTrailer;
    m[at] = value;
    return m;
}

// The rows with eight zero bytes as trailer work because its values are ignored; for the data "2"
// they do not match. In DataCutShort and NoDataAtAll the trailer is present, so the input is long
// enough and the refusal has to come from the deflate data.
INSTANTIATE_TEST_SUITE_P(
    KvtInflateString, InflateStringOutcomes,
    ::testing::Values(
        Outcome{"WrongTrailerIsNotExamined", kHeader + kDeflate + std::string(8, '\x55'), kData},
        Outcome{"TwoMembersGiveTheFirst",
                kHeader + kDeflate + kTrailer + zlib_gzip("second member"), kData},
        Outcome{"BytesBehindTheMemberAreIgnored",
                kHeader + kDeflate + kTrailer + "trailing junk", kData},
        Outcome{"ZlibGzipMember", zlib_gzip(kData, 9), kData},
        Outcome{"EmptyData", kHeader + raw_deflate("", 6) + std::string(8, '\0'), ""},
        Outcome{"DataThatIsTheStatusText", kHeader + raw_deflate("2", 6) + std::string(8, '\0'),
                "2"},
        Outcome{"FirstByte1E", with_byte(0, 0x1E), "2"},
        Outcome{"SecondByte8C", with_byte(1, '\x8C'), "2"},
        Outcome{"MethodSeven", with_byte(2, 7), "2"},
        Outcome{"ReservedFlag20", with_byte(3, 0x20), "2"},
        Outcome{"ReservedFlag80", with_byte(3, '\x80'), "2"},
        Outcome{"DamagedDeflateData", with_byte(10, '\xFF'), "2"},
        Outcome{"DataCutShort", kHeader + kDeflate.substr(0, kDeflate.size() / 2) + kTrailer,
                "2"},
        Outcome{"NoDataAtAll", kHeader + kTrailer, "2"},
        Outcome{"Empty", "", "2"}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

TEST(InflateString, ShortInputsNeverReadPastTheirEnd)
{
    // Each prefix gets storage of exactly its length, so AddressSanitizer
    // catches a read behind it.
    const std::string member = kHeader + kDeflate + kTrailer;
    // 18 bytes are the header and trailer with nothing between them, so everything shorter is
    // refused before there could be a stream.
    for (size_t n = 0; n < 18; ++n)
        EXPECT_EQ(inflate_string(member.substr(0, n)).value, "2") << n;
}

// Data that expand far beyond 3n make the block grow many times.
TEST(InflateString, LargeExpansions)
{
    const std::string zeros(10000, '\0');
    const std::string member = expected_member(zeros, 6);
    // Guards the premise of the test: 10000 bytes from fewer than 50 is an expansion of more than
    // 200 times.
    ASSERT_LT(member.size(), 50u);
    EXPECT_TRUE(inflate_string(member).value == zeros);

    const std::string text = rexxtest::sample_text(3 << 20);
    EXPECT_TRUE(inflate_string(expected_member(text, 9)).value == text);

    // Cut short far beyond the first block: still status "2".
    const std::string long_member = expected_member(std::string(8u << 20, '\0'), 6);
    // Takes off the 8-byte trailer and the last 500 bytes of the stream, then adds a trailer
    // again. Deflate shrinks zeros by about a thousand times at most, so 8 MiB leave a stream of
    // some 8000 bytes and most of it decodes before the fault is met.
    EXPECT_EQ(inflate_string(long_member.substr(0, long_member.size() - 8 - 500) + kTrailer).value,
              "2");
}

// The rate of expansion changes along the stream: the room judged from the
// start is too small, or far too large.
std::string noise() { return rexxtest::random_bytes(300000, 9); }

class InflateStringChangingRate : public ::testing::TestWithParam<MadeData> {};

TEST_P(InflateStringChangingRate, GivesTheData)
{
    const std::string data = GetParam().make();
    auto r = inflate_string(expected_member(data, 6));
    // The sizes are compared first, because they print usefully, while the contents of over 20 MiB
    // are kept out of the message.
    EXPECT_EQ(r.value.size(), data.size());
    EXPECT_TRUE(r.value == data);
}

// Both rows hold the same 21571520 bytes' worth of parts, 600000 of noise and 20 MiB of zeros, and
// differ in which kind comes first.
INSTANTIATE_TEST_SUITE_P(
    KvtInflateString, InflateStringChangingRate,
    ::testing::Values(MadeData{"zeros between noise",
                           [] { return noise() + std::string(20u << 20, '\0') + noise(); }},
                      MadeData{"zeros before noise",
                           [] { return std::string(20u << 20, '\0') + noise() + noise(); }}),
    rexxtest::RowName());

// 40 MiB, past the size from which the result block gets huge pages, with
// every 4 KiB marked so that a misplaced page shows; with a wrong CRC-32 in
// the trailer the same data come from zlib.
struct Crc {
    const char* name;
    bool wrong;
};

class InflateStringLargeResult : public ::testing::TestWithParam<Crc> {};

TEST_P(InflateStringLargeResult, WithRightOrWrongCrc)
{
    const std::string data = reftest::marked_pages(40u << 20);
    std::string m = expected_member(data, 1);
    // The byte at size - 8 is the lowest of the CRC-32. Flipping one bit is sure to make it wrong,
    // and the result must still be the same data.
    if (GetParam().wrong)
        m[m.size() - 8] ^= 0x01;
    auto r = inflate_string(m);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value.size(), data.size());
    EXPECT_TRUE(r.value == data);
}

INSTANTIATE_TEST_SUITE_P(KvtInflateString, InflateStringLargeResult,
                         ::testing::Values(Crc{"right CRC", false}, Crc{"wrong CRC", true}),
                         rexxtest::RowName());

TEST(InflateString, SixtyFourMebibytesOfZerosInOnePass)
{
    // Zeros reach nearly the highest rate deflate allows, so the 67108864 bytes come from a member
    // about a thousand times smaller.
    const std::string zeros(64u << 20, '\0');
    const std::string member = expected_member(zeros, 9);
    auto r = inflate_string(member);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value.size(), zeros.size());
    EXPECT_TRUE(r.value == zeros);
}

}  // namespace
