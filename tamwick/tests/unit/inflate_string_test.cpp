// DetmwkString: members with and without optional header fields, damaged and
// cut-short members, and ISIZE as a mere hint.
#include "member_check.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

using rexxtest::Arg;
using rexxtest::tamwick;
using namespace tamwicktest;

namespace {

using rexxtest::operator<<;

// The length goes first, as decimal text, and equals the data's size; tests that need the two to
// differ call the export themselves.
rexxtest::CallResult detmwk(const std::string& member)
{
    return tamwick().call("DETMWKSTRING", {Arg(std::to_string(member.size())), Arg(member)});
}

// A member written by zlib's own gzip wrapper, with the header fields given.
struct HeaderFields {
    // zlib_member leaves out a field whose string is empty, so a row sets just the fields it is
    // about.
    std::string extra, name, comment;
    bool header_crc = false;
};

std::string zlib_member(const std::string& data, const HeaderFields& fields, int level = 6)
{
    z_stream z{};
    // 31 is 15 for the 32 KiB window plus 16, which asks zlib for gzip header and trailer.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header h{};
    // Local copies, since gz_header wants writable pointers and zlib reads through them as late as
    // the deflate() call.
    std::string name = fields.name, comment = fields.comment, extra = fields.extra;
    if (!fields.extra.empty()) {
        h.extra = reinterpret_cast<Bytef*>(&extra[0]);
        // An explicit length lets the extra field contain zero bytes. Name and comment have none:
        // zlib reads them up to the zero byte that ends the string.
        h.extra_len = static_cast<uInt>(extra.size());
    }
    if (!fields.name.empty())
        h.name = reinterpret_cast<Bytef*>(&name[0]);
    if (!fields.comment.empty())
        h.comment = reinterpret_cast<Bytef*>(&comment[0]);
    h.hcrc = fields.header_crc;
    h.os = 3;
    // Allowed only between deflateInit2 and the first deflate. The header is not copied, so h has
    // to outlive the deflate() call.
    EXPECT_EQ(deflateSetHeader(&z, &h), Z_OK);
    std::string out(deflateBound(&z, data.size()) + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END from a single Z_FINISH call means that everything fitted; this is why the
    // buffer above is larger than the bound.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Hands on the value without the rc; a member that went wrong shows when a test decodes it.
std::string tmwk(const std::string& data)
{
    return tamwick().call("TMWKSTRING", {Arg(std::to_string(data.size())), Arg(data)}).value;
}

using rexxtest::ByteCount;
using rexxtest::SizedData;

// Every size is combined with every kind of data, 7 x 2 = 14 rows, each with a member of its own.
class DetmwkStringRoundTrip : public ::testing::TestWithParam<std::tuple<ByteCount, SizedData>> {};

TEST_P(DetmwkStringRoundTrip, OfTmwkStringMembers)
{
    const auto& [size, kind] = GetParam();
    const size_t n = size.n;
    const std::string data = kind.make(n);
    auto r = detmwk(tmwk(data));
    // Stops the row here, as the value of a failed call would say nothing more.
    ASSERT_EQ(r.rc, 0u) << n;
    EXPECT_TRUE(r.allocated);
    EXPECT_EQ(r.value, data) << n;
}

// Text compresses well and random bytes hardly at all, so the decoder sees both kinds of body. The
// lambdas capture nothing and so fit the function pointer of the row.
const SizedData kRoundTripKinds[] = {
    {"text", [](size_t n) { return rexxtest::sample_text(n); }},
    {"random", [](size_t n) { return rexxtest::random_bytes(n, 5); }},
};

INSTANTIATE_TEST_SUITE_P(
    DetmwkString, DetmwkStringRoundTrip,
    ::testing::Combine(::testing::Values(ByteCount{0}, ByteCount{1}, ByteCount{17}, ByteCount{300},
                                         ByteCount{4096}, ByteCount{65536}, ByteCount{1u << 20}),
                       ::testing::ValuesIn(kRoundTripKinds)),
    rexxtest::RowName());

// Optional header fields, as zlib writes them at a level.
struct Header {
    const char* name;
    HeaderFields fields;
};

// The extra field row holds one subfield: id AB, length 4 with its low byte first, four bytes of
// data. The literal is split after \x00, because d and a are hex digits and would join the escape,
// and 8 is passed because of the zero byte. The last row has an extra length of 300, 0x012C, which
// needs both length bytes.
const Header kHeaders[] = {
    {"none", {}},
    {"file name", {"", "file.txt", "", false}},
    {"comment", {"", "", "a comment", false}},
    {"header CRC", {"", "", "", true}},
    {"extra field", {std::string("AB\x04\x00" "data", 8), "", "", false}},
    {"all of them", {std::string(300, '\x01'), "name", "comment", true}},
};

struct Level {
    int level;
};

// Level has no name of its own, so the row is called after the number: level 9 gives Level9.
std::string row_name(const Level& l) { return "Level" + std::to_string(l.level); }

// Six headers by two compression levels, 12 rows: the same header stands before different bodies.
class DetmwkStringHeader : public ::testing::TestWithParam<std::tuple<Header, Level>> {};

TEST_P(DetmwkStringHeader, SkipsTheOptionalFields)
{
    const auto& [header, at] = GetParam();
    const HeaderFields& h = header.fields;
    const int level = at.level;
    const std::string data = rexxtest::sample_text(5000);
    // The member comes from zlib and not from tmwk, which takes no header fields.
    const std::string member = zlib_member(data, h, level);
    auto r = detmwk(member);
    ASSERT_EQ(r.rc, 0u) << "name '" << h.name << "' level " << level;
    EXPECT_EQ(r.value, data) << "name '" << h.name << "'";
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringHeader,
                         ::testing::Combine(::testing::ValuesIn(kHeaders),
                                            ::testing::Values(Level{1}, Level{9})),
                         rexxtest::RowName());

// Shared by the tests that change bytes outside the deflate body; getting exactly this text back
// shows that the change had no effect.
const char kUnlooked[] = "the CRC-32 and the OS byte are not looked at";

struct SystemCode {
    int os;
};

// Makes names such as Os255 from the byte that is tested.
std::string row_name(const SystemCode& c) { return "Os" + std::to_string(c.os); }

class DetmwkStringSystemCode : public ::testing::TestWithParam<SystemCode> {};

TEST_P(DetmwkStringSystemCode, IsIgnored)
{
    const int os = GetParam().os;
    std::string member = tmwk(kUnlooked);
    // The system code is the tenth and last byte of the fixed gzip header. The cast turns 255 into
    // the byte 0xFF.
    member[9] = static_cast<char>(os);
    EXPECT_EQ(detmwk(member).value, kUnlooked) << os;
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringSystemCode,
                         ::testing::Values(SystemCode{0}, SystemCode{3}, SystemCode{11},
                                           SystemCode{255}),
                         rexxtest::RowName());

TEST(DetmwkString, IgnoresMagicAndCrc)
{
    std::string member = tmwk(kUnlooked);
    // CRC-32 fills size - 8 to size - 5, so this hits its third byte; XOR with a value other than
    // 0 is sure to change it. The first header byte is spoilt as well, and one call has to accept
    // both.
    member[member.size() - 6] ^= 0x55;  // CRC-32
    member[0] = 'X';                      // magic
    auto r = detmwk(member);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, kUnlooked);
}

TEST(DetmwkString, MemberOfNoDataGivesTheEmptyString)
{
    // The member is not empty, as header, body and trailer are there; it is the result that has
    // length 0.
    auto r = detmwk(tmwk(""));
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "");
}

// What the deflate data produce is the result, whatever ISIZE claims: a
// claim made from the data's length n.
struct Claim {
    const char* name;
    // Takes the true length so that a row can lie by one byte; rows with a fixed claim ignore it.
    uint32_t (*of)(size_t n);
};

// For n = 3145728 the rows "one short" and "one more" claim 3145727 and 3145729. The others go
// from 0 past the 16-bit limit to the largest signed and unsigned 32-bit values.
const Claim kClaims[] = {
    {"zero", [](size_t) { return 0u; }},
    {"one", [](size_t) { return 1u; }},
    {"65535", [](size_t) { return 65535u; }},
    {"65536", [](size_t) { return 65536u; }},
    {"one short", [](size_t n) { return uint32_t(n - 1); }},
    {"one more", [](size_t n) { return uint32_t(n + 1); }},
    {"largest signed", [](size_t) { return 0x7FFFFFFFu; }},
    {"4 GiB less one", [](size_t) { return 0xFFFFFFFFu; }},
};

class DetmwkStringIsize : public ::testing::TestWithParam<Claim> {};

TEST_P(DetmwkStringIsize, IsOnlyAHint)
{
    const std::string data = rexxtest::sample_text(3u << 20);
    const std::string member = tmwk(data);
    const uint32_t claim = GetParam().of(data.size());
    // ISIZE is the last four bytes of the member, low byte first; everything before it stays as it
    // was.
    const std::string claimed = member.substr(0, member.size() - 4) + le32_bytes(claim);
    auto r = detmwk(claimed);
    ASSERT_EQ(r.rc, 0u) << claim;
    EXPECT_EQ(r.value.size(), data.size()) << claim;
    // EXPECT_TRUE on the comparison keeps 3 MiB of data out of the failure message; the size check
    // above tells the more useful part.
    EXPECT_TRUE(r.value == data) << claim;
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringIsize, ::testing::ValuesIn(kClaims),
                         rexxtest::RowName());

// 40 MiB, past the size from which the result block gets huge pages, with
// every 4 KiB marked so that a misplaced page shows; with a wrong CRC-32 in
// the trailer the same data come from zlib.
struct Crc {
    const char* name;
    // True flips one bit of the stored CRC-32; the call is still expected to succeed with the same
    // data.
    bool wrong;
};

class DetmwkStringLargeResult : public ::testing::TestWithParam<Crc> {};

TEST_P(DetmwkStringLargeResult, WithRightOrWrongCrc)
{
    const std::string data = reftest::marked_pages(40u << 20);
    // The member is copied into a non-const string because the next step may change its trailer,
    // whose first byte is at size - 8.
    std::string m = zlib_member(data, {}, 1);
    if (GetParam().wrong)
        m[m.size() - 8] ^= 0x01;
    auto r = detmwk(m);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value.size(), data.size());
    EXPECT_TRUE(r.value == data);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringLargeResult,
                         ::testing::Values(Crc{"right CRC", false}, Crc{"wrong CRC", true}),
                         rexxtest::RowName());

// A short member claiming 4 GiB gets no gigabytes: under an address-space
// limit far below 4 GiB it still decodes, and a damaged one fails at once.
// Windows has no such limit to set.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
TEST(DetmwkStringDeathTest, ShortMemberClaimingFourGibibytesAllocatesLittle)
{
    // The child is a new run of the test program that goes through this test again as far as
    // EXPECT_EXIT, so it builds the members for itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string member = tmwk(std::string(12, 'z'));
    member = member.substr(0, member.size() - 4) + le32_bytes(0xFFFFFFFFu);
    // With at most 30 bytes of input the claim is the one thing that could lead to a large
    // allocation.
    ASSERT_LE(member.size(), 30u);
    std::string damaged = member;
    // Offset 10 is the first body byte behind the bare header. The low bits of 0x07 are the
    // last-block bit and block type 3.
    damaged[10] = '\x07';  // a reserved block type
    auto child = [&] {
        // 2 GiB, soft and hard, so a block of the claimed 4 GiB cannot be had. Setting it inside
        // the lambda confines it to the child process.
        struct rlimit limit = {size_t{1} << 31, size_t{1} << 31};
        setrlimit(RLIMIT_AS, &limit);
        auto good = detmwk(member);
        auto bad = detmwk(damaged);
        // Both results are folded into the exit status, the one thing the parent looks at: 0 if
        // the good member gave its 12 letters and the damaged one rc 40, otherwise 1.
        _exit(good.rc == 0 && good.value == std::string(12, 'z') && bad.rc == 40 ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
#endif

// A member that cannot be read, made by `make`, and the row's name.
struct Unreadable {
    const char* name;
    // Called from the test body, so that no member is built while the tables are being set up.
    std::string (*make)();
};

// A static local, built at the first call and then shared. It is returned as const, so rows that
// damage bytes work on a copy.
const std::string& text_member()
{
    static const std::string member = tmwk(rexxtest::sample_text(20000));
    return member;
}

// CRC-32 and ISIZE together. The member must have 8 bytes or more, or substr throws.
std::string trailer_of(const std::string& member) { return member.substr(member.size() - 8); }

// The rows spoil the deflate body and still end in eight trailer bytes, so it is the decoder that
// has to notice.
const Unreadable kDamaged[] = {
    {"ReservedBlockType",
     [] {
         std::string m = text_member();
         m[10] = '\x07';  // BFINAL, block type 3 (reserved)
         return m;
     }},
    {"BodyCutInHalf",
     [] {
         const std::string& m = text_member();
         // 18 is the 10-byte header plus the 8-byte trailer. With 1018 bytes the body is 1000; 500
         // of it stay, and the result has 518 bytes.
         return m.substr(0, 10 + (m.size() - 18) / 2) + trailer_of(m);
     }},
    {"LastBodyByteMissing",
     [] {
         const std::string& m = text_member();
         // The 9 bytes cut off are the trailer and one byte of the body; then the trailer is added
         // again.
         return m.substr(0, m.size() - 9) + trailer_of(m);
     }},
    {"NoBody", [] { return text_member().substr(0, 10) + trailer_of(text_member()); }},
    // A stored block whose LEN and NLEN do not match.
    {"StoredLenAndNlenDiffer",
     [] {
         // The block header reads: final, stored, LEN 5, NLEN 0, where a sound block has 0xFFFA.
         // The length 10 is given since the literal contains zero bytes, and ISIZE 5 matches LEN.
         return kTemplate + std::string("\x01\x05\x00\x00\x00" "hello", 10) + le32_bytes(0) +
                le32_bytes(5);
     }},
    {"RandomMemberCutShort",
     [] {
         const std::string m = tmwk(rexxtest::random_bytes(100000, 9));
         // Random bytes stay about as long when compressed, so 50000 bytes end in the middle of
         // the body.
         return m.substr(0, 50000) + trailer_of(m);
     }},
};

class DetmwkStringDamaged : public ::testing::TestWithParam<Unreadable> {};

TEST_P(DetmwkStringDamaged, IsAnIncorrectCall)
{
    auto r = detmwk(GetParam().make());
    // A damaged body gets the same rc as wrong arguments, and retstr must be left alone even
    // though decoding may have begun.
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringDamaged, ::testing::ValuesIn(kDamaged),
                         rexxtest::RowName());

// A header whose flags are `flg`, then `fields`, before the body and
// trailer of "abc".
std::string with_flags(char flg, const std::string& fields)
{
    std::string header = kTemplate;
    // FLG is the header byte at offset 3; its bits tell which optional fields follow the ten fixed
    // bytes.
    header[3] = flg;
    return header + fields + tmwk("abc").substr(10);
}

TEST(DetmwkString, HeaderFieldsThatEndAreSkipped)
{
    // The first call has a name, "n" and its zero byte; the second an extra field with length 2
    // and the bytes "xy". Both must be passed over exactly, or decoding would start at the wrong
    // byte.
    EXPECT_EQ(detmwk(with_flags('\x08', std::string("n\0", 2))).value, "abc");
    EXPECT_EQ(detmwk(with_flags('\x04', std::string("\x02\x00xy", 4))).value, "abc");
}

// Each row has at least 18 bytes, so a check of the length alone would let it through. The last is
// just 18: flags 0x1E ask for header CRC, extra field, name and comment, and the first two 0x01
// bytes give an extra length of 257 where 6 bytes remain. The row with 0x10 adds no comment, so
// the search for its zero byte goes on into the body and trailer.
const Unreadable kFieldsPastTheEnd[] = {
    {"NameWithoutItsZeroByte",
     [] { return kTemplate.substr(0, 3) + "\x08" + kTemplate.substr(4) + std::string(20, 'n'); }},
    {"ExtraLongerThanTheMember", [] { return with_flags('\x04', std::string("\xFF\xFF", 2)); }},
    {"CommentWithoutItsZeroByte", [] { return with_flags('\x10', ""); }},
    {"EveryFlagOnABareHeader",
     [] { return kTemplate.substr(0, 3) + "\x1E" + kTemplate.substr(4) + std::string(8, '\x01'); }},
};

class DetmwkStringHeaderFields : public ::testing::TestWithParam<Unreadable> {};

TEST_P(DetmwkStringHeaderFields, RunningPastTheEndAreAnIncorrectCall)
{
    EXPECT_EQ(detmwk(GetParam().make()).rc, 40u);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringHeaderFields, ::testing::ValuesIn(kFieldsPastTheEnd),
                         rexxtest::RowName());

// Arguments made from a member and its length n, as text.
struct Call {
    const char* name;
    // A row may use the member, its length or neither, and so can pair a length with data that do
    // not match it.
    std::vector<Arg> (*args)(const std::string& member, const std::string& n);
};

// 17 is one less than the 18 bytes of header and trailer, so that length is refused with a good
// member and with 17 zero bytes alike. "data one short" promises one byte more than it passes. The
// row with the member after an omitted argument shows that a good last argument does not save the
// call.
const Call kCannotHoldAMember[] = {
    {"length zero", [](auto& m, auto&) { return std::vector<Arg>{Arg("0"), Arg(m)}; }},
    {"length 17", [](auto& m, auto&) { return std::vector<Arg>{Arg("17"), Arg(m)}; }},
    {"length a letter", [](auto& m, auto&) { return std::vector<Arg>{Arg("x"), Arg(m)}; }},
    {"length negative", [](auto& m, auto&) { return std::vector<Arg>{Arg("-5"), Arg(m)}; }},
    {"data one short", [](auto& m, auto& n) { return std::vector<Arg>{Arg(n), Arg(m.substr(1))}; }},
    {"data omitted", [](auto&, auto& n) { return std::vector<Arg>{Arg(n), std::nullopt}; }},
    {"data omitted before the member",
     [](auto& m, auto& n) { return std::vector<Arg>{Arg(n), std::nullopt, Arg(m)}; }},
    {"17 zero bytes",
     [](auto&, auto&) { return std::vector<Arg>{Arg("17"), Arg(std::string(17, '\0'))}; }},
};

class DetmwkStringCannotHoldAMember : public ::testing::TestWithParam<Call> {};

TEST_P(DetmwkStringCannotHoldAMember, IsRejected)
{
    // The member itself is good; what makes the call fail is how the row passes it or its length.
    const std::string member = tmwk("some data");
    auto r = tamwick().call("DETMWKSTRING", GetParam().args(member, std::to_string(member.size())));
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
}

INSTANTIATE_TEST_SUITE_P(DetmwkString, DetmwkStringCannotHoldAMember,
                         ::testing::ValuesIn(kCannotHoldAMember), rexxtest::RowName());

// The last data argument counts; longer data are cut to the length.
TEST(DetmwkString, TakesTheLastDataArgumentCutToTheLength)
{
    const std::string member = tmwk("some data");
    const std::string n = std::to_string(member.size());
    // The junk argument has exactly the length n, so it would be taken if the first data argument
    // counted. The member is followed by 8 more bytes; unless they are cut off, the last eight
    // bytes would not be its trailer.
    auto r = tamwick().call("DETMWKSTRING", {Arg(n), Arg(std::string(member.size(), 'j')),
                                             Arg(member + "trailing")});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "some data");
}

}  // namespace
