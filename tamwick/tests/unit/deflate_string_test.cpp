// TmwkString: the length argument, the data arguments and the member written.
#include "member_check.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using rexxtest::Arg;
using rexxtest::tamwick;
using namespace tamwicktest;

namespace {

using rexxtest::operator<<;

const std::string kEmptyMember = kTemplate + std::string("\x03\x00", 2) + std::string(8, '\0');

struct LengthCase {
    Arg text;
    long expected;  // -1: an incorrect call
};

// The length is read back from the member's ISIZE, with data long enough.
// A length is a plain whole number, blanks around it allowed, read in full;
// anything else is an incorrect call, as are negative lengths and lengths
// past the data.
const std::vector<LengthCase> kLengthCases = {
        {Arg("3"), 3},          {Arg(" 3"), 3},         {Arg("   3"), 3},
        {Arg("3 "), 3},         {Arg(" 3  "), 3},       {Arg("+3"), 3},
        {Arg("$A"), 10},        {Arg("$a"), 10},        {Arg("$1F"), 31},
        {Arg("0012"), 12},      {Arg("-0"), 0},         {Arg("+$3F"), 63},
        {Arg("LEN"), -1},       {Arg("5.00E+3"), -1},   {Arg("x"), -1},
        {Arg(""), -1},          {std::nullopt, -1},     {Arg(" "), -1},
        {Arg("+"), -1},         {Arg("$"), -1},         {Arg("\t3"), -1},
        {Arg("+ 3"), -1},       {Arg("3.0"), -1},       {Arg("1e1"), -1},
        {Arg("3 3"), -1},       {Arg("$G"), -1},        {Arg("3x"), -1},
        {Arg(std::string("3\0" "9", 3)), -1},          {Arg(std::string("3\0", 2)), -1},
        {Arg("65"), -1},        {Arg("$41"), -1},       {Arg("2147483648"), -1},
        {Arg("99999999999999999999"), -1},              {Arg("18446744073709551616"), -1},
        {Arg("-3"), -1},        {Arg("-$A"), -1},       {Arg("$FFFFFFFF"), -1},
        // One sign at most; hexadecimal digits only after "$".  The values
        // these would give if taken lie within the data.
        {Arg("++3"), -1},       {Arg("+-3"), -1},       {Arg("-+3"), -1},
        {Arg("--0"), -1},       {Arg("$+3"), -1},       {Arg("$$3"), -1},
        {Arg("1e"), -1},        {Arg("A"), -1},         {Arg("a"), -1},
        {Arg("1F"), -1},        {Arg(" b "), -1},       {Arg("+C"), -1},
        // Read in full, not only the first 255 characters.
        {Arg(std::string(254, ' ') + "3x"), -1},
        {Arg(std::string(255, ' ') + "3"), 3},
        {Arg(std::string(300, '0') + "12"), 12},
        {Arg("64" + std::string(300, ' ')), 64},
};

std::string row_name(const LengthCase& c) { return rexxtest::spelled(c.text); }

class TmwkStringLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TmwkStringLength, ReadsTheLengthArgument)
{
    const LengthCase& c = GetParam();
    const std::string data(64, 'q');
    const std::string shown = c.text ? "\"" + *c.text + "\"" : "omitted";
    auto r = tamwick().call("TMWKSTRING", {c.text, Arg(data)});
    if (c.expected < 0) {
        EXPECT_EQ(r.rc, 40u) << shown;
        EXPECT_TRUE(r.untouched) << shown;
        return;
    }
    ASSERT_EQ(r.rc, 0u) << shown;
    EXPECT_EQ(member_fault(r.value, data.substr(0, c.expected)), "") << shown;
}

INSTANTIATE_TEST_SUITE_P(TmwkString, TmwkStringLength, ::testing::ValuesIn(kLengthCases),
                         rexxtest::RowName());

// The arguments of one call, described.
struct Call {
    const char* name;
    std::vector<Arg> args;
};

class TmwkStringNoData : public ::testing::TestWithParam<Call> {};

TEST_P(TmwkStringNoData, IsTheTwentyKnownBytes)
{
    auto r = tamwick().call("TMWKSTRING", GetParam().args);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.allocated);
    EXPECT_EQ(r.value, kEmptyMember);
}

INSTANTIATE_TEST_SUITE_P(TmwkString, TmwkStringNoData,
                         ::testing::Values(Call{"length zero", {Arg("0"), Arg("")}},
                                           Call{"length minus zero", {Arg("-0"), Arg("")}},
                                           Call{"zero in blanks", {Arg(" 0 "), Arg("")}}),
                         rexxtest::RowName());

TEST(TmwkString, UsesLengthBytesOfTheLastDataArgument)
{
    auto abc = tamwick().call("TMWKSTRING", {Arg("3"), Arg("abcdef")});
    ASSERT_EQ(abc.rc, 0u);
    EXPECT_EQ(member_fault(abc.value, "abc"), "");
    EXPECT_EQ(abc.value.substr(abc.value.size() - 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(abc.value, tamwick().call("TMWKSTRING", {Arg("3"), Arg("abc")}).value);

    auto cd = tamwick().call("TMWKSTRING", {Arg("2"), Arg("ab"), Arg("cd")});
    ASSERT_EQ(cd.rc, 0u);
    EXPECT_EQ(member_fault(cd.value, "cd"), "");
    auto three = tamwick().call("TMWKSTRING", {Arg("2"), Arg("ab"), Arg("xyz"), Arg("cd")});
    EXPECT_EQ(three.value, cd.value);
}

class TmwkStringShortData : public ::testing::TestWithParam<Call> {};

TEST_P(TmwkStringShortData, IsRejected)
{
    auto r = tamwick().call("TMWKSTRING", GetParam().args);
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
}

INSTANTIATE_TEST_SUITE_P(
    TmwkString, TmwkStringShortData,
    ::testing::Values(Call{"one byte short", {Arg("4"), Arg("abc")}},
                      Call{"one byte of none", {Arg("1"), Arg("")}},
                      Call{"omitted data", {Arg("0"), std::nullopt}},
                      Call{"omitted earlier data", {Arg("2"), std::nullopt, Arg("cd")}},
                      Call{"earlier data too short", {Arg("2"), Arg("a"), Arg("cd")}},
                      Call{"omitted last data", {Arg("2"), Arg("ab"), std::nullopt}},
                      Call{"negative length", {Arg("-1"), Arg("abc")}}),
    rexxtest::RowName());

TEST(TmwkString, ThreeHundredBytesEndWithTheirLength)
{
    const std::string data = rexxtest::sample_text(300);
    auto r = tamwick().call("TMWKSTRING", {Arg("300"), Arg(data)});
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(member_fault(r.value, data), "");
    EXPECT_EQ(r.value.substr(r.value.size() - 4), std::string("\x2C\x01\x00\x00", 4));
}

// compress() into R = n + round(n * 0.001) + 8 bytes, the room of the older
// implementation, rounded in 80-bit extended arithmetic as it was; -1 when
// that room was too small.
std::string member_in_old_room(const std::string& data)
{
    const size_t n = data.size();
    const long double r = std::floor(static_cast<long double>(n) * 0.001L + 0.5L);
    uLongf k = n + static_cast<size_t>(r) + 8;
    std::string work(k, '\0');
    if (compress(reinterpret_cast<Bytef*>(&work[0]), &k,
                 reinterpret_cast<const Bytef*>(data.data()), n) != Z_OK)
        return "-1";
    return kTemplate + work.substr(2, k - 6) + le32_bytes(crc_of(data)) +
           le32_bytes(static_cast<uint32_t>(n));
}

// Incompressible data of a few dozen to a few thousand bytes used to
// overflow compress()'s room; every size now gives a complete member, the
// same bytes as before wherever the old room sufficed.
TEST(TmwkString, EverySizeGivesACompleteMember)
{
    const std::string random = rexxtest::random_bytes(3001, 7);
    const std::string text = rexxtest::sample_text(3001);
    int old_room_sufficed = 0;
    for (size_t n = 0; n <= 3000; ++n) {
        for (const std::string* source : {&random, &text}) {
            const std::string data = source->substr(0, n);
            auto r = tamwick().call("TMWKSTRING", {Arg(std::to_string(n)), Arg(data)});
            ASSERT_EQ(r.rc, 0u) << n;
            ASSERT_EQ(member_fault(r.value, data), "") << "size " << n;
            const std::string old = member_in_old_room(data);
            if (old != "-1") {
                ++old_room_sufficed;
                ASSERT_EQ(r.value, old) << "size " << n;
            }
        }
    }
    EXPECT_GT(old_room_sufficed, 3000);  // the text cases at least
}

using rexxtest::ByteCount;
using rexxtest::SizedData;

const SizedData kLargerKinds[] = {
    {"random", [](size_t n) { return rexxtest::random_bytes(n, 3); }},
    {"text", [](size_t n) { return rexxtest::sample_text(n); }},
    {"zeros", [](size_t n) { return std::string(n, '\0'); }},
};

class TmwkStringLargerData : public ::testing::TestWithParam<std::tuple<ByteCount, SizedData>> {};

TEST_P(TmwkStringLargerData, GivesACompleteMember)
{
    const auto& [size, kind] = GetParam();
    const size_t n = size.n;
    const std::string data = kind.make(n);
    auto r = tamwick().call("TMWKSTRING", {Arg(std::to_string(n)), Arg(data)});
    ASSERT_EQ(r.rc, 0u) << n;
    EXPECT_EQ(member_fault(r.value, data), "") << n;
}

INSTANTIATE_TEST_SUITE_P(TmwkString, TmwkStringLargerData,
                         ::testing::Combine(::testing::Values(ByteCount{65535}, ByteCount{65536},
                                                              ByteCount{1000000}, ByteCount{4u << 20}),
                                            ::testing::ValuesIn(kLargerKinds)),
                         rexxtest::RowName());

// Words in a pseudo-random order: text whose matches vary in length and
// distance, so that deflate at another level or window would write other bytes.
std::string word_salad(size_t n)
{
    static const char* const words[] = {
        "gzip ", "member ", "stream ", "deflate ", "window ", "the ", "of ", "and ",
        "REXX ", "call ", "string ", "trailer ", "header ", "length ", "a ", "to ",
        "compress\r\n", "inflate.\n", "zlib, ", "buffer ", "block ", "Huffman ", "code ", "data "};
    std::string out;
    unsigned state = 12345;
    while (out.size() < n) {
        state = state * 1103515245u + 12345u;
        out += words[(state >> 16) % (sizeof words / sizeof words[0])];
    }
    out.resize(n);
    return out;
}

// The member that compress() gives for `data` with room that always suffices.
std::string member_of_compress(const std::string& data)
{
    uLongf k = compressBound(data.size());
    std::string work(k, '\0');
    if (compress(reinterpret_cast<Bytef*>(&work[0]), &k,
                 reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK)
        return "compress failed";
    return kTemplate + work.substr(2, k - 6) + le32_bytes(crc_of(data)) +
           le32_bytes(static_cast<uint32_t>(data.size()));
}

// TmwkString deflates as compress() does, also on memory that earlier calls
// of other sizes and data left behind (the rows run in order, each size
// after the smaller ones): every member is compress()'s, byte for byte, on
// the first call and on the next.
const SizedData kCompressKinds[] = {
    {"text", word_salad},
    {"repeated text", [](size_t n) { return rexxtest::sample_text(n); }},
    {"random", [](size_t n) { return rexxtest::random_bytes(n, 11); }},
    {"zeros", [](size_t n) { return std::string(n, '\0'); }},
};

class TmwkStringAsCompress : public ::testing::TestWithParam<std::tuple<ByteCount, SizedData>> {};

TEST_P(TmwkStringAsCompress, MembersAreThoseOfCompress)
{
    const auto& [size, source] = GetParam();
    const size_t n = size.n;
    const std::string data = source.make(n);
    const std::string expected = member_of_compress(data);
    for (int call = 1; call <= 2; ++call) {
        auto r = tamwick().call("TMWKSTRING", {Arg(std::to_string(n)), Arg(data)});
        ASSERT_EQ(r.rc, 0u) << source.name << " " << n;
        EXPECT_EQ(r.value, expected) << source.name << ", " << n << " bytes, call " << call;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TmwkString, TmwkStringAsCompress,
    ::testing::Combine(::testing::Values(ByteCount{0}, ByteCount{1}, ByteCount{115},
                                         ByteCount{4095}, ByteCount{4096}, ByteCount{32768},
                                         ByteCount{65536}, ByteCount{300001}, ByteCount{1u << 20},
                                         ByteCount{5u << 20}),
                       ::testing::ValuesIn(kCompressKinds)),
    rexxtest::RowName());

}  // namespace
