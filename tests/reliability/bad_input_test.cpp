// Hostile and broken input to the two member readers, kvtInflateString and
// DetmwkString, and to the writers' length and level arguments, as tables.
//
// Every call must give its documented answer (kovalt: the data or status
// "2"; tamwick: the data, or 40 with retstr untouched), read nothing outside
// its arguments (each lives in storage of exactly its length, which
// AddressSanitizer guards in the sanitizer build) and allocate nothing out of
// proportion to its input.  Time is bounded by the test's CTest timeout.
#include "allocation_probe.h"
#include "file_functions.h"
#include "gzip_ref.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// Without the probe, a single request above 256 MiB stops the test instead.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
#endif

namespace {

using rexxtest::operator<<;

using rexxtest::CallResult;
using reftest::kFComment;
using reftest::kFExtra;
using reftest::kFHcrc;
using reftest::kFName;
using reftest::kFText;

// What a reader made of one input.
enum class Outcome { Refused, Data };

struct Answer {
    Outcome outcome;
    std::string data;
};

// No reader needs more than zlib's state, its window and twice the largest
// output that deflate data can expand to (1032 times their size).
constexpr size_t kSlack = 256 * 1024;

size_t allocation_bound(size_t input) { return kSlack + 2 * 1032 * input; }

void check_allocation(size_t input, const std::string& what)
{
    if (probe::active()) {
        EXPECT_LE(probe::largest(), allocation_bound(input)) << what;
    }
}

Answer kovalt_read(const std::string& m, const std::string& what)
{
    probe::reset();
    const CallResult r = rexxtest::kovalt().call("KVTINFLATESTRING", {m});
    check_allocation(m.size(), what);
    EXPECT_EQ(r.rc, 0u) << what;
    // "2" is a status in the supplied buffer; data come in allocated storage,
    // except the empty result, which may stay in the buffer.
    if (r.value == "2" && !r.allocated)
        return {Outcome::Refused, ""};
    return {Outcome::Data, r.value};
}

Answer tamwick_read(const std::string& m, const std::string& what,
                    const std::string& length_text)
{
    probe::reset();
    const CallResult r = rexxtest::tamwick().call("DETMWKSTRING", {length_text, m});
    check_allocation(m.size(), what);
    if (r.rc == 40) {
        EXPECT_TRUE(r.untouched) << what;
        return {Outcome::Refused, ""};
    }
    EXPECT_EQ(r.rc, 0u) << what;
    return {Outcome::Data, r.value};
}

Answer tamwick_read(const std::string& m, const std::string& what)
{
    return tamwick_read(m, what, std::to_string(m.size()));
}

struct Reader {
    const char* name;
    Answer (*read)(const std::string&, const std::string&);
};

const Reader kReaders[] = {
    {"kvtInflateString", kovalt_read},
    {"DetmwkString", [](const std::string& m, const std::string& w) { return tamwick_read(m, w); }},
};

std::string kovalt_member(const std::string& data, const char* level = "6")
{
    const CallResult r = rexxtest::kovalt().call("KVTDEFLATESTRING", {data, std::string(level)});
    EXPECT_GE(r.value.size(), 20u);
    return r.value;
}

std::string tamwick_member(const std::string& data)
{
    const CallResult r =
        rexxtest::tamwick().call("TMWKSTRING", {std::to_string(data.size()), data});
    EXPECT_GE(r.value.size(), 20u);
    return r.value;
}

void expect_refused(const Answer& a, const std::string& what)
{
    EXPECT_EQ(a.outcome, Outcome::Refused) << what << " gave " << a.data.size() << " bytes";
}

void expect_data(const Answer& a, const std::string& data, const std::string& what)
{
    EXPECT_EQ(a.outcome, Outcome::Data) << what;
    EXPECT_TRUE(a.data == data) << what << ": " << a.data.size() << " bytes, not " << data.size();
}

constexpr int kAllFields = kFText | kFHcrc | kFExtra | kFName | kFComment;

// Rows of data, and of members made by a writer: made when the row runs.
using Data = rexxtest::MadeData;

struct Writer {
    const char* name;
    std::string (*write)(const std::string&);
};

const Writer kWriters[] = {
    {"by kovalt", [](const std::string& data) { return kovalt_member(data); }},
    {"by tamwick", tamwick_member},
    {"by zlib with all fields", [](const std::string& data) { return reftest::member(data, kAllFields); }},
};

// `reader` and its name, with a row's description.
std::string described(const Reader& reader, const std::string& what)
{
    return std::string(reader.name) + ", " + what;
}

// The probe must see the libraries' own requests, or its bounds prove nothing.
TEST(AllocationProbe, SeesTheLibrariesRequests)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: single allocations are capped instead";
    const std::string m = kovalt_member(std::string(100000, 'a'));
    probe::reset();
    kovalt_read(m, "probe");
    EXPECT_GE(probe::largest(), 100000u);
}

// While the stored length is right, the largest block a reader call takes
// is the result's, give or take a small constant: the length sizes the
// block, and nothing else comes near it.  (The member itself is copied once
// by the caller and once more by DetmwkString, so it bounds too.)
const Data kLargeData[] = {
    {"empty", [] { return std::string(); }},
    {"1 MiB random", [] { return rexxtest::random_bytes(1u << 20, 21); }},
    {"1 MiB text", [] { return rexxtest::word_text(1u << 20, 22); }},
    {"16 MiB zeros", [] { return std::string(16u << 20, '\0'); }},
};

class LargestAllocation
    : public ::testing::TestWithParam<std::tuple<Data, Writer, Reader>> {};

TEST_P(LargestAllocation, IsTheResultWhileTheStoredLengthIsRight)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: the probe cannot count allocations";
    // zlib's state and 32 KiB window, the harness's own small blocks.
    constexpr size_t kConstant = 64 * 1024;
    const auto& [set, writer, reader] = GetParam();
    const std::string data = set.make();
    const std::string m = writer.write(data);
    const std::string what = described(reader, std::string(set.name) + " " + writer.name);
    const Answer a = reader.read(m, what);
    const size_t largest = probe::largest();
    expect_data(a, data, what);
    EXPECT_LE(largest, std::max(data.size(), m.size()) + kConstant)
        << what << ": the largest block";
}

INSTANTIATE_TEST_SUITE_P(StringReaders, LargestAllocation,
                         ::testing::Combine(::testing::ValuesIn(kLargeData),
                                            ::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// Every valid member, cut at every length, is refused by both readers: the
// deflate stream never ends inside what is left.
std::string cut_text() { return rexxtest::sample_text(1500); }
std::string cut_random() { return rexxtest::random_bytes(700, 5); }

const Data kCutMembers[] = {
    {"kovalt text", [] { return kovalt_member(cut_text()); }},
    {"kovalt stored", [] { return kovalt_member(cut_random(), "0"); }},
    {"kovalt empty", [] { return kovalt_member(""); }},
    {"tamwick text", [] { return tamwick_member(cut_text()); }},
    {"tamwick random", [] { return tamwick_member(cut_random()); }},
    {"zlib all fields", [] { return reftest::member(cut_text(), kAllFields); }},
};

class MemberCut : public ::testing::TestWithParam<std::tuple<Data, Reader>> {};

TEST_P(MemberCut, AtEveryLengthIsRefused)
{
    const auto& [member, reader] = GetParam();
    const std::string m = member.make();
    for (size_t len = 0; len < m.size(); ++len) {
        const std::string what = described(reader, std::string(member.name) + " cut to " +
                                                       std::to_string(len) + " of " +
                                                       std::to_string(m.size()));
        expect_refused(reader.read(m.substr(0, len), what), what);
    }
}

INSTANTIATE_TEST_SUITE_P(StringReaders, MemberCut,
                         ::testing::Combine(::testing::ValuesIn(kCutMembers),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// Bytes behind a complete member are ignored: the stream ends before them.
struct Tail {
    const char* name;
    std::string (*behind)(const std::string& member);
};

const Tail kTails[] = {
    {"one letter", [](const std::string&) { return std::string("x"); }},
    {"eight FF bytes", [](const std::string&) { return std::string(8, '\xFF'); }},
    {"the member again", [](const std::string& m) { return m; }},
};

class BytesBehindAMember : public ::testing::TestWithParam<std::tuple<Tail, Reader>> {};

TEST_P(BytesBehindAMember, AreIgnored)
{
    const auto& [tail, reader] = GetParam();
    const std::string data = rexxtest::sample_text(3000);
    const std::string m = kovalt_member(data);
    const std::string what = described(reader, std::string(tail.name) + " behind");
    expect_data(reader.read(m + tail.behind(m), what), data, what);
}

INSTANTIATE_TEST_SUITE_P(StringReaders, BytesBehindAMember,
                         ::testing::Combine(::testing::ValuesIn(kTails),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// Every single bit of a small member flipped.  Where the reader looks at the
// bit the answer is fixed; inside the deflate data any answer but a crash, a
// read outside the member or an outsized allocation will do.
TEST(BadInput, EverySingleBitFlipped)
{
    static const char bytes[] = "small member: \r\n\x1A\0 ABABABABABAB";
    const std::string data(bytes, sizeof bytes - 1);
    const std::string m = reftest::member(data);
    const size_t trailer = m.size() - 8;
    for (size_t byte = 0; byte < m.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string f = m;
            f[byte] = static_cast<char>(f[byte] ^ (1 << bit));
            const std::string what = "bit " + std::to_string(bit) + " of byte " + std::to_string(byte);
            const Answer k = kovalt_read(f, "kvtInflateString, " + what);
            const Answer t = tamwick_read(f, "DetmwkString, " + what);
            const bool flg = byte == 3;
            if (byte >= trailer || (byte >= 4 && byte <= 9) || (flg && (1 << bit) == kFText)) {
                // trailer, MTIME, XFL, OS and FTEXT are not looked at
                expect_data(k, data, "kvtInflateString, " + what);
                expect_data(t, data, "DetmwkString, " + what);
            } else if (byte <= 2 || (flg && (1 << bit) >= 0x20)) {
                // kovalt checks the magic, the method and the reserved flags;
                // tamwick skips them unread
                expect_refused(k, "kvtInflateString, " + what);
                expect_data(t, data, "DetmwkString, " + what);
            }
        }
    }
}

// Every combination of the optional header fields: complete fields are
// skipped by both readers.
struct Flags {
    int flg;
};

std::string row_name(const Flags& f) { return "Flags" + std::to_string(f.flg); }

std::vector<Flags> every_flag_combination()
{
    std::vector<Flags> all;
    for (int flg = 0; flg < 0x20; ++flg)
        all.push_back({flg});
    return all;
}

class HeaderFlags : public ::testing::TestWithParam<std::tuple<Flags, Reader>> {};

TEST_P(HeaderFlags, AreSkippedInEveryCombination)
{
    const auto& [flags, reader] = GetParam();
    const std::string data = rexxtest::sample_text(500);
    const std::string m = reftest::member(data, flags.flg);
    ASSERT_TRUE(reftest::gunzip(m)) << "zlib refuses its own member, flags " << flags.flg;
    const std::string what = described(reader, "flags " + std::to_string(flags.flg));
    expect_data(reader.read(m, what), data, what);
}

INSTANTIATE_TEST_SUITE_P(StringReaders, HeaderFlags,
                         ::testing::Combine(::testing::ValuesIn(every_flag_combination()),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// Header fields that end early or never end, and extents too short for a
// trailer: both readers refuse them without reading past the input.
struct Input {
    const char* name;
    std::string input;
};

std::vector<Input> unending_header_fields()
{
    const std::string head("\x1F\x8B\x08", 3);
    const std::string rest("\x00\x00\x00\x00\x00\x03", 6);
    auto with = [&](int flg, const std::string& fields) {
        return head + std::string(1, static_cast<char>(flg)) + rest + fields;
    };
    const std::string deflated = reftest::raw_deflate("abc");
    const std::string trailer("\xC2\x41\x24\x35\x03\x00\x00\x00", 8);
    return {
        {"name without its zero byte", with(kFName, std::string(200, 'n'))},
        {"comment without its zero byte", with(kFComment, std::string(200, 'c'))},
        {"name ends in the last byte", with(kFName, std::string(30, 'n') + '\0')},
        {"name, then comment without end", with(kFName | kFComment, std::string("n\0", 2) + std::string(40, 'c'))},
        {"extra length past the end", with(kFExtra, std::string("\xFF\xFF", 2) + std::string(100, 'e'))},
        {"extra length of one byte", with(kFExtra, std::string("\x05", 1))},
        {"extra field exactly to the end", with(kFExtra, std::string("\x10\x00", 2) + std::string(16, 'e'))},
        {"extra field leaves 7 bytes", with(kFExtra, std::string("\x02\x00xy", 4) + std::string(7, 't'))},
        {"header CRC cut", with(kFHcrc, std::string("\x01", 1))},
        {"header CRC and no trailer", with(kFHcrc, std::string("\x01\x02", 2) + deflated)},
        {"all flags, fields cut in the name", with(0x1E, std::string("\x00\x00", 2) + "abc")},
        {"header and trailer, no data", with(0, trailer)},
        {"header and 8 zero bytes", with(0, std::string(8, '\0'))},
        {"fields eat the deflate data", with(kFName, deflated + trailer)},
    };
}

class HeaderFieldsThatNeverEnd : public ::testing::TestWithParam<std::tuple<Input, Reader>> {};

TEST_P(HeaderFieldsThatNeverEnd, AreRefused)
{
    const auto& [c, reader] = GetParam();
    const std::string what = described(reader, c.name);
    expect_refused(reader.read(c.input, what), what);
}

INSTANTIATE_TEST_SUITE_P(StringReaders, HeaderFieldsThatNeverEnd,
                         ::testing::Combine(::testing::ValuesIn(unending_header_fields()),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// Short inputs to kvtInflateString: the empty member of 20 bytes cut to
// the empty string, 17, 18 and 19 bytes and other lengths.
using rexxtest::ByteCount;

class KovaltShortMember : public ::testing::TestWithParam<ByteCount> {};

TEST_P(KovaltShortMember, IsRefused)
{
    const std::string m = kovalt_member("");
    ASSERT_EQ(m.size(), 20u);
    const size_t n = GetParam().n;
    const std::string what = "kvtInflateString of " + std::to_string(n) + " bytes";
    expect_refused(kovalt_read(m.substr(0, n), what), what);
}

INSTANTIATE_TEST_SUITE_P(KvtInflateString, KovaltShortMember,
                         ::testing::Values(ByteCount{0}, ByteCount{1}, ByteCount{9}, ByteCount{10},
                                           ByteCount{17}, ByteCount{18}, ByteCount{19}),
                         rexxtest::RowName());

TEST(BadInput, KovaltEmptyMemberOfTwentyBytes)
{
    const std::string m = kovalt_member("");
    ASSERT_EQ(m.size(), 20u);
    expect_data(kovalt_read(m, "20 bytes"), "", "kvtInflateString of the 20-byte empty member");
}

// ISIZE claims up to 4 GiB, and values where ISIZE plus a little wraps
// around 32 bits.  ISIZE is at most a hint: both readers give back exactly
// the data, and the allocation stays in proportion to the member.
struct Claim {
    uint32_t isize;
};

std::string row_name(const Claim& c) { return "Claims" + std::to_string(c.isize); }

const Data kClaimedData[] = {
    {"empty", [] { return std::string(); }},
    {"abc", [] { return std::string("abc"); }},
    {"400 bytes of text", [] { return rexxtest::sample_text(400); }},
};

class IsizeClaims : public ::testing::TestWithParam<std::tuple<Data, Claim, Reader>> {};

TEST_P(IsizeClaims, UpToFourGiBAreOnlyAHint)
{
    const auto& [set, claim, reader] = GetParam();
    const std::string data = set.make();
    const std::string m = reftest::member(data, 0, claim.isize, true);
    const std::string what = described(reader, std::to_string(data.size()) + " bytes claiming " +
                                                   std::to_string(claim.isize));
    expect_data(reader.read(m, what), data, what);
}

INSTANTIATE_TEST_SUITE_P(
    StringReaders, IsizeClaims,
    ::testing::Combine(::testing::ValuesIn(kClaimedData),
                       ::testing::Values(Claim{0xFFFFFFFFu}, Claim{0xFFFFFFFEu}, Claim{0xFFFFFFECu},
                                         Claim{0xFFFFFFEBu}, Claim{0xFFFFFFF0u}, Claim{0x80000000u},
                                         Claim{0x7FFFFFFFu}, Claim{0x7FFFFFEBu}, Claim{0x40000000u},
                                         Claim{100000000u}, Claim{1000000u}, Claim{1u}),
                       ::testing::ValuesIn(kReaders)),
    rexxtest::RowName());

// A member that expands about a thousandfold, 64 MiB of zeros in some
// 65 KB, is read in one pass by both readers: a reader that restarted in a
// block 3n larger each time would take minutes and hit the test's timeout.
class HighlyExpandingMember : public ::testing::TestWithParam<Reader> {};

TEST_P(HighlyExpandingMember, IsReadInOnePass)
{
    const Reader& reader = GetParam();
    const std::string zeros(64u << 20, '\0');
    const std::string m = reftest::member(zeros);
    const std::string what = described(reader, "64 MiB of zeros");
    expect_data(reader.read(m, what), zeros, what);
}

INSTANTIATE_TEST_SUITE_P(StringReaders, HighlyExpandingMember, ::testing::ValuesIn(kReaders),
                         rexxtest::RowName());

// The length argument of DetmwkString against a valid member: lengths of
// 0, 17 and 18, 2^32 - 1, the largest signed values, negative values, and
// lengths past the data are all refused with 40.
enum class Held { abc, empty, empty_cut_to_18 };

std::string held_member(Held held)
{
    const std::string m = tamwick_member(held == Held::abc ? "abc" : "");
    if (held != Held::abc) {
        EXPECT_EQ(m.size(), 20u);
    }
    return held == Held::empty_cut_to_18 ? m.substr(0, 18) : m;
}

struct DetmwkLength {
    const char* name;
    std::string text;
    Held member;
};

const DetmwkLength kDetmwkLengths[] = {
    {"zero", "0", Held::abc},
    {"seventeen", "17", Held::abc},
    {"eighteen of a cut member", "18", Held::empty_cut_to_18},
    {"eighteen of the empty member", "18", Held::empty},
    {"nineteen of the empty member", "19", Held::empty},
    {"four GiB less one", "4294967295", Held::abc},
    {"hex four GiB less one", "$FFFFFFFF", Held::abc},
    {"largest signed", "2147483647", Held::abc},
    {"hex largest signed", "$7FFFFFFF", Held::abc},
    {"two GiB", "2147483648", Held::abc},
    {"smallest signed", "-2147483648", Held::abc},
    {"hex two GiB", "$80000000", Held::abc},
    {"minus twenty", "-20", Held::empty},
    {"minus one", "-1", Held::abc},
    {"letter", "x", Held::abc},
    {"empty", "", Held::abc},
    {"two to the 64", "18446744073709551616", Held::abc},
    {"hex two to the 64", "$10000000000000000", Held::abc},
};

class DetmwkStringLength : public ::testing::TestWithParam<DetmwkLength> {};

TEST_P(DetmwkStringLength, IsRefused)
{
    const DetmwkLength& c = GetParam();
    const std::string member = held_member(c.member);
    const std::string what = "DetmwkString with length '" + c.text + "' and " +
                             std::to_string(member.size()) + " bytes";
    expect_refused(tamwick_read(member, what, c.text), what);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringLength, ::testing::ValuesIn(kDetmwkLengths),
                         rexxtest::RowName());

// Lengths written from the member's own length, n.
struct SizedLength {
    const char* name;
    std::string (*text)(size_t n);
    bool accepted;
};

std::string hex_length(size_t n)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%zX", n);
    return hex;
}

const SizedLength kSizedLengths[] = {
    {"one past the data", [](size_t n) { return std::to_string(n + 1); }, false},
    {"with a decimal point", [](size_t n) { return std::to_string(n) + ".0"; }, false},
    {"exact", [](size_t n) { return std::to_string(n); }, true},
    {"hexadecimal", hex_length, true},
    {"blanks around", [](size_t n) { return " " + std::to_string(n) + " "; }, true},
};

class DetmwkStringSizedLength : public ::testing::TestWithParam<SizedLength> {};

TEST_P(DetmwkStringSizedLength, ReadsTheMemberOnlyWhenItIsTheLength)
{
    const SizedLength& c = GetParam();
    const std::string m = tamwick_member("abc");
    const std::string text = c.text(m.size());
    const std::string what = "DetmwkString with length '" + text + "' and " +
                             std::to_string(m.size()) + " bytes";
    const Answer a = tamwick_read(m, what, text);
    if (c.accepted)
        expect_data(a, "abc", what);
    else
        expect_refused(a, what);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringSizedLength, ::testing::ValuesIn(kSizedLengths),
                         rexxtest::RowName());

// An omitted member, and an omitted length that reads as 0.
TEST(BadInput, DetmwkStringOmittedArguments)
{
    const std::string m = tamwick_member("abc");
    EXPECT_EQ(rexxtest::tamwick().call("DETMWKSTRING", {std::string("20"), std::nullopt}).rc, 40u);
    EXPECT_EQ(rexxtest::tamwick().call("DETMWKSTRING", {std::nullopt, m}).rc, 40u);
}

// The length argument of TmwkString: what is not a plain whole number,
// negative lengths and lengths past the data are 40 with retstr untouched.
struct TmwkLength {
    const char* name;
    std::string text;
    long expect;  // the data length used, or -1 for 40
};

const TmwkLength kTmwkLengths[] = {
    {"zero", "0", 0},
    {"seventeen", "17", -1},
    {"six", "6", 6},
    {"four GiB less one", "4294967295", -1},
    {"hex four GiB less one", "$FFFFFFFF", -1},
    {"largest signed", "2147483647", -1},
    {"hex largest signed", "$7FFFFFFF", -1},
    {"two GiB", "2147483648", -1},
    {"smallest signed", "-2147483648", -1},
    {"hex two GiB", "$80000000", -1},
    {"minus one", "-1", -1},
    {"minus zero", "-0", 0},
    {"one past the data", "7", -1},
    {"letter", "x", -1},
    {"empty", "", -1},
    {"trailing blank", "3 ", 3},
    {"leading blank", " 3", 3},
    {"plus sign", "+3", 3},
    {"hexadecimal", "$6", 6},
    {"three hundred ones", std::string(300, '1'), -1},
    {"two to the 64 less one", "18446744073709551615", -1},
    {"two to the 64", "18446744073709551616", -1},
    {"hex two to the 64 less one", "$FFFFFFFFFFFFFFFF", -1},
    {"hex two to the 64", "$10000000000000000", -1},
    // read in full, and a zero byte is no digit
    {"254 blanks first", std::string(254, ' ') + "3", 3},
    {"255 blanks first", std::string(255, ' ') + "3", 3},
    {"300 zeros first", std::string(300, '0') + "5", 5},
    {"zero byte inside", std::string("3\0" "9", 3), -1},
    {"zero byte first", std::string("\0" "3", 2), -1},
};

class TmwkStringLength : public ::testing::TestWithParam<TmwkLength> {};

TEST_P(TmwkStringLength, IsReadAsAPlainWholeNumber)
{
    const TmwkLength& c = GetParam();
    const std::string data = "abcdef";
    const std::string what = "TmwkString with length '" + c.text.substr(0, 20) + "'";
    probe::reset();
    const CallResult r = rexxtest::tamwick().call("TMWKSTRING", {c.text, data});
    check_allocation(data.size(), what);
    if (c.expect < 0) {
        EXPECT_EQ(r.rc, 40u) << what;
        EXPECT_TRUE(r.untouched) << what;
        return;
    }
    ASSERT_EQ(r.rc, 0u) << what;
    const auto back = reftest::gunzip(r.value);
    EXPECT_TRUE(back && *back == data.substr(0, static_cast<size_t>(c.expect))) << what;
}

INSTANTIATE_TEST_SUITE_P(TmwkString, TmwkStringLength, ::testing::ValuesIn(kTmwkLengths),
                         rexxtest::RowName());

// An omitted data argument or an omitted length is 40.
struct Omitted {
    const char* name;
    std::vector<rexxtest::Arg> args;
};

class TmwkStringOmitted : public ::testing::TestWithParam<Omitted> {};

TEST_P(TmwkStringOmitted, IsAnIncorrectCall)
{
    const CallResult r = rexxtest::tamwick().call("TMWKSTRING", GetParam().args);
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
}

INSTANTIATE_TEST_SUITE_P(TmwkString, TmwkStringOmitted,
                         ::testing::Values(Omitted{"data", {std::string("0"), std::nullopt}},
                                           Omitted{"length", {std::nullopt, std::string("abcdef")}}),
                         rexxtest::RowName());

// The level argument of kvtDeflateString: no digit first is 40 with an
// empty result, a digit run above 9 (however long) is status "2".
enum class Expect { incorrect_call, status_two, member };

struct Level {
    const char* name;
    const char* level;
    Expect expect;
};

const Level kLevels[] = {
    {"empty", "", Expect::incorrect_call},
    {"leading blank", " 5", Expect::incorrect_call},
    {"letter", "x", Expect::incorrect_call},
    {"minus sign", "-1", Expect::incorrect_call},
    {"plus sign", "+1", Expect::incorrect_call},
    {"ten", "10", Expect::status_two},
    {"twelve", "12", Expect::status_two},
    {"two to the 32", "4294967296", Expect::status_two},
    {"twenty nines", "99999999999999999999", Expect::status_two},
    {"largest int", "2147483647", Expect::status_two},
    {"past the largest int", "2147483648", Expect::status_two},
    {"two to the 32 and six", "4294967302", Expect::status_two},
    {"zero", "0", Expect::member},
    {"nine", "9", Expect::member},
    {"leading zero", "09", Expect::member},
    {"digit then letter", "7x", Expect::member},
    {"many leading zeros", "0000000000000000000007", Expect::member},
};

class KvtDeflateStringLevel : public ::testing::TestWithParam<Level> {};

TEST_P(KvtDeflateStringLevel, GivesItsAnswer)
{
    const Level& c = GetParam();
    const std::string data = rexxtest::sample_text(2000);
    const std::string what = std::string("kvtDeflateString level '") + c.level + "'";
    probe::reset();
    const CallResult r = rexxtest::kovalt().call("KVTDEFLATESTRING", {data, std::string(c.level)});
    check_allocation(data.size(), what);
    switch (c.expect) {
    case Expect::incorrect_call:
        EXPECT_EQ(r.rc, 40u) << what;
        EXPECT_TRUE(r.value.empty()) << what;
        break;
    case Expect::status_two:
        EXPECT_EQ(r.rc, 0u) << what;
        EXPECT_EQ(r.value, "2") << what;
        break;
    case Expect::member: {
        EXPECT_EQ(r.rc, 0u) << what;
        const auto back = reftest::gunzip(r.value);
        EXPECT_TRUE(back && *back == data) << what;
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(KvtDeflateString, KvtDeflateStringLevel, ::testing::ValuesIn(kLevels),
                         rexxtest::RowName());

// Omitted arguments are never read through.
TEST(BadInput, OmittedArguments)
{
    EXPECT_EQ(rexxtest::kovalt().call("KVTINFLATESTRING", {std::nullopt}).rc, 40u);
    EXPECT_EQ(rexxtest::kovalt().call("KVTDEFLATESTRING", {std::nullopt}).rc, 40u);
    const CallResult r = rexxtest::kovalt().call("KVTDEFLATESTRING", {std::string("abc"), std::nullopt});
    ASSERT_EQ(r.rc, 0u);
    const auto back = reftest::gunzip(r.value);
    EXPECT_TRUE(back && *back == "abc");
}

// The file readers where memory runs out for their buffers or an engine's
// state (requests above a limit fail): status "2", and a target that was
// not there is not left behind; where the kept memory of earlier calls
// serves instead, the call succeeds with the whole data.
struct Limit {
    size_t bytes;
};

std::string row_name(const Limit& l) { return "Above" + std::to_string(l.bytes); }

class FileReaderWithoutMemory
    : public ::testing::TestWithParam<std::tuple<rexxtest::FileFunction, Limit>> {};

TEST_P(FileReaderWithoutMemory, FailsOnTheTargetSideOrSucceeds)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: the probe cannot refuse allocations";
    const auto& [r, limit] = GetParam();
    const std::string data = rexxtest::word_text(300000, 31);
    const std::string source = rexxtest::scratch("nomemory.gz");
    ASSERT_TRUE(rexxtest::write_file(source, reftest::member(data) + reftest::member(data)));
    // Both libraries loaded first, through a call that keeps no file buffers.
    ASSERT_EQ(rexxtest::kovalt().call("KVTINFLATESTRING", {std::string()}).rc, 0u);
    rexxtest::tamwick().call("DETMWKSTRING", {std::string("0"), std::string()});
    const std::string what = std::string(r.name) + ", requests above " +
                             std::to_string(limit.bytes) + " bytes refused";
    const std::string target = rexxtest::scratch(std::string("nomemory-") + r.name);
    ::remove(target.c_str());
    probe::refuse_above(limit.bytes);
    const CallResult result = r.library().call(r.entry, {source, target});
    probe::refuse_above(0);
    EXPECT_EQ(result.rc, 0u) << what;
    if (result.value == "2") {
        EXPECT_FALSE(rexxtest::file_exists(target)) << what << ": a target left";
        return;
    }
    EXPECT_EQ(result.value, r.done) << what;
    EXPECT_TRUE(rexxtest::read_file(target) == data + data) << what;
}

INSTANTIATE_TEST_SUITE_P(FileReaders, FileReaderWithoutMemory,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::file_readers()),
                                            ::testing::Values(Limit{1000}, Limit{8000},
                                                              Limit{40000}, Limit{70000})),
                         rexxtest::RowName());

}  // namespace
