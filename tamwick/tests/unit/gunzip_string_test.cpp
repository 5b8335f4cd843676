// DetmwkString: members with and without optional header fields, damaged and
// cut-short members, and ISIZE as a mere hint.
#include "member_check.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <vector>

using rexxtest::Arg;
using rexxtest::tamwick;
using namespace tamwicktest;

namespace {

// Passes the byte count as decimal text and then the member itself. The count comes from size(),
// so zero bytes inside the member are counted too.
rexxtest::CallResult detmwk(const std::string& member)
{
    return tamwick().call("DETMWKSTRING", {Arg(std::to_string(member.size())), Arg(member)});
}

// A member written by zlib's own gzip wrapper, with the header fields given.
struct HeaderFields {
    // An empty string means that the field is left out of the header, flag included.
    std::string extra, name, comment;
    bool header_crc = false;
};

std::string zlib_member(const std::string& data, const HeaderFields& fields, int level = 6)
{
    z_stream z{};
    // Window bits 31 are 15 + 16: a 32 KiB window, and a gzip wrapper in place of the zlib one.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header h{};
    // gz_header takes non-const pointers, so it gets copies. They must live until deflate() has
    // written the header.
    std::string name = fields.name, comment = fields.comment, extra = fields.extra;
    if (!fields.extra.empty()) {
        h.extra = reinterpret_cast<Bytef*>(&extra[0]);
        // The extra field may hold zero bytes and so needs its length; name and comment end at the
        // zero byte behind the string's text.
        h.extra_len = static_cast<uInt>(extra.size());
    }
    if (!fields.name.empty())
        h.name = reinterpret_cast<Bytef*>(&name[0]);
    if (!fields.comment.empty())
        h.comment = reinterpret_cast<Bytef*>(&comment[0]);
    h.hcrc = fields.header_crc;
    h.os = 3;
    // Has to come after deflateInit2 and before the first deflate. zlib keeps the pointer, so h
    // must stay in scope until the header is written.
    EXPECT_EQ(deflateSetHeader(&z, &h), Z_OK);
    // One deflate call has to finish the whole member, so the output gets the bound and 1024 bytes
    // to spare.
    std::string out(deflateBound(&z, data.size()) + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the spare room off; the member's length is what the tests pass on and count back from
    // to find the trailer.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string tmwk(const std::string& data)
{
    return tamwick().call("TMWKSTRING", {Arg(std::to_string(data.size())), Arg(data)}).value;
}

TEST(DetmwkString, RoundTripsTmwkStringMembers)
{
    // Seven sizes by two kinds of data make 14 round trips, from no data through 65536 bytes to 1
    // MiB. Random bytes hardly shrink, so both well and badly compressible bodies are decoded.
    for (size_t n : {0u, 1u, 17u, 300u, 4096u, 65536u, 1u << 20}) {
        for (const std::string& data : {rexxtest::sample_text(n), rexxtest::random_bytes(n, 5)}) {
            auto r = detmwk(tmwk(data));
            ASSERT_EQ(r.rc, 0u) << n;
            // Expected at every size, for the empty result too.
            EXPECT_TRUE(r.allocated);
            EXPECT_EQ(r.value, data) << n;
        }
    }
}

TEST(DetmwkString, SkipsTheOptionalHeaderFields)
{
    const std::string data = rexxtest::sample_text(5000);
    // The extra field of the fifth row is one subfield: the id AB, the length 4 in two bytes, low
    // byte first, then "data". Its literal is split because \x00 would otherwise swallow the hex
    // digits d and a, and the size 8 is given because of the zero byte. The 300 bytes of the last
    // row need both bytes of the extra length, 0x012C.
    const std::vector<HeaderFields> headers = {
        {},
        {"", "file.txt", "", false},
        {"", "", "a comment", false},
        {"", "", "", true},
        {std::string("AB\x04\x00" "data", 8), "", "", false},
        {std::string(300, '\x01'), "name", "comment", true},
    };
    for (const auto& h : headers) {
        for (int level : {1, 9}) {
            const std::string member = zlib_member(data, h, level);
            auto r = detmwk(member);
            ASSERT_EQ(r.rc, 0u) << "name '" << h.name << "' level " << level;
            EXPECT_EQ(r.value, data) << "name '" << h.name << "'";
        }
    }
}

TEST(DetmwkString, IgnoresSystemCodeMagicAndCrc)
{
    const std::string data = "the CRC-32 and the OS byte are not looked at";
    std::string member = tmwk(data);
    for (int os : {0, 3, 11, 255}) {
        // Offset 9 is the last byte of the ten-byte gzip header.
        member[9] = static_cast<char>(os);
        EXPECT_EQ(detmwk(member).value, data) << os;
    }
    // The trailer is CRC-32 and then ISIZE, four bytes each, so size - 6 is the third CRC byte.
    // The member still has system code 255 from the loop, and the next line adds a wrong first
    // byte: one call has to pass over all three.
    member[member.size() - 6] ^= 0x55;  // CRC-32
    member[0] = 'X';                      // magic
    auto r = detmwk(member);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, data);
}

TEST(DetmwkString, MemberOfNoDataGivesTheEmptyString)
{
    // Even without data a member has a header, a short deflate body and a trailer, so it is longer
    // than the 17 bytes rejected further down.
    auto r = detmwk(tmwk(""));
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "");
}

// What the deflate data produce is the result, whatever ISIZE claims.
TEST(DetmwkString, IsizeIsOnlyAHint)
{
    const std::string data = rexxtest::sample_text(3u << 20);
    const std::string member = tmwk(data);
    // The claims lie far below, just around and far above the true 3145728 bytes, with both sides
    // of the 16-bit limit and the largest signed and unsigned values.
    for (uint32_t claim : {0u, 1u, 65535u, 65536u, uint32_t(data.size() - 1),
                           uint32_t(data.size() + 1), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const std::string claimed = member.substr(0, member.size() - 4) + le32_bytes(claim);
        auto r = detmwk(claimed);
        ASSERT_EQ(r.rc, 0u) << claim;
        EXPECT_EQ(r.value.size(), data.size()) << claim;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(r.value == data) << claim;
    }
}

// 40 MiB, past the size from which the result block gets huge pages, with
// every 4 KiB marked so that a misplaced page shows; with a wrong CRC-32 in
// the trailer the same data come from zlib.
TEST(DetmwkString, LargeResultsWithRightAndWrongCrc)
{
    std::string data(40u << 20, 'z');
    // Each mark is the offset and its complement, eight bytes replacing eight, so the size stays
    // as it was. The 10240 marks all differ: a page that lands in the wrong place carries another
    // page's offset.
    for (size_t i = 0; i < data.size(); i += 4096)
        data.replace(i, 8, le32_bytes(static_cast<uint32_t>(i)) +
                               le32_bytes(~static_cast<uint32_t>(i)));
    const std::string member = zlib_member(data, {}, 1);
    std::string wrong_crc = member;
    // size - 8 is the first CRC byte, and one flipped bit is enough to make it wrong.
    wrong_crc[wrong_crc.size() - 8] ^= 0x01;
    for (const std::string& m : {member, wrong_crc}) {
        auto r = detmwk(m);
        ASSERT_EQ(r.rc, 0u);
        EXPECT_EQ(r.value.size(), data.size());
        EXPECT_TRUE(r.value == data);
    }
}

// A short member claiming 4 GiB gets no gigabytes: under an address-space
// limit far below 4 GiB it still decodes, and a damaged one fails at once.
// Windows has no such limit to set.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
TEST(DetmwkStringDeathTest, ShortMemberClaimingFourGibibytesAllocatesLittle)
{
    // In this style the child starts the test program afresh and runs this test again up to the
    // death statement, rather than going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string member = tmwk(std::string(12, 'z'));
    member = member.substr(0, member.size() - 4) + le32_bytes(0xFFFFFFFFu);
    ASSERT_LE(member.size(), 30u);
    std::string damaged = member;
    // The body starts at offset 10, since these members have no optional fields. 0x07 is binary
    // 111: the last-block bit, then type 3.
    damaged[10] = '\x07';  // a reserved block type
    auto child = [&] {
        // Both the soft and the hard limit become 2 GiB, half of what the member claims. The limit
        // is set in the child, so the other tests keep theirs.
        struct rlimit limit = {size_t{1} << 31, size_t{1} << 31};
        setrlimit(RLIMIT_AS, &limit);
        auto good = detmwk(member);
        auto bad = detmwk(damaged);
        // _exit ends the child without running exit handlers or static destructors. Status 0 needs
        // both halves: the good member decoded and the damaged one refused with rc 40.
        _exit(good.rc == 0 && good.value == std::string(12, 'z') && bad.rc == 40 ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
#endif

// A member that cannot be read, made by `make`, and the row's name.
struct Unreadable {
    const char* name;
    // A plain function pointer, to which the captureless lambdas below convert. The table thus
    // holds recipes, and the library is first called when a row runs.
    std::string (*make)();
};

// The name is used as it stands, so it has to be unique and made of letters, digits and
// underscores, as googletest demands.
std::string Name(const ::testing::TestParamInfo<Unreadable>& info) { return info.param.name; }

// Compressed once, at the first call, and shared by the rows; a row that changes bytes takes a
// copy.
const std::string& text_member()
{
    static const std::string member = tmwk(rexxtest::sample_text(20000));
    return member;
}

// Needs at least 8 bytes: with fewer the subtraction wraps around and substr throws.
std::string trailer_of(const std::string& member) { return member.substr(member.size() - 8); }

// The rows keep a trailer at the end, so that the fault lies in the deflate body and not in a
// missing CRC or ISIZE.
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
         // The 18 bytes are header and trailer. A member of 1018 bytes has a body of 1000 and
         // keeps 500 of it: 10 + 500 + 8 = 518 bytes.
         return m.substr(0, 10 + (m.size() - 18) / 2) + trailer_of(m);
     }},
    {"LastBodyByteMissing",
     [] {
         const std::string& m = text_member();
         // Drops the trailer and one body byte, 8 + 1, and puts the trailer back.
         return m.substr(0, m.size() - 9) + trailer_of(m);
     }},
    {"NoBody", [] { return text_member().substr(0, 10) + trailer_of(text_member()); }},
    // A stored block whose LEN and NLEN do not match.
    {"StoredLenAndNlenDiffer",
     [] {
         // 0x01 is a final stored block and LEN is 5, so NLEN should be its complement 0xFFFA but
         // is 0. ISIZE agrees with the five bytes of data.
         return kTemplate + std::string("\x01\x05\x00\x00\x00" "hello", 10) + le32_bytes(0) +
                le32_bytes(5);
     }},
    {"RandomMemberCutShort",
     [] {
         const std::string m = tmwk(rexxtest::random_bytes(100000, 9));
         // Random data do not compress, so the member is well over 50000 bytes and the cut falls
         // inside the body.
         return m.substr(0, 50000) + trailer_of(m);
     }},
};

class DetmwkStringDamaged : public ::testing::TestWithParam<Unreadable> {};

TEST_P(DetmwkStringDamaged, IsAnIncorrectCall)
{
    auto r = detmwk(GetParam().make());
    EXPECT_EQ(r.rc, 40u);
    EXPECT_TRUE(r.untouched);
}

INSTANTIATE_TEST_SUITE_P(All, DetmwkStringDamaged, ::testing::ValuesIn(kDamaged), Name);

// A header whose flags are `flg`, then `fields`, before the body and
// trailer of "abc".
std::string with_flags(char flg, const std::string& fields)
{
    std::string header = kTemplate;
    header[3] = flg;
    // Ten is the length of the header that tmwk writes; what follows it goes unchanged behind the
    // new header and fields.
    return header + fields + tmwk("abc").substr(10);
}

TEST(DetmwkString, HeaderFieldsThatEndAreSkipped)
{
    // Flag 0x08 announces a name that ends at a zero byte, here "n". Flag 0x04 below announces an
    // extra field: the length 2, low byte first, then "xy".
    EXPECT_EQ(detmwk(with_flags('\x08', std::string("n\0", 2))).value, "abc");
    EXPECT_EQ(detmwk(with_flags('\x04', std::string("\x02\x00xy", 4))).value, "abc");
}

// The bare header with 20 letters is 30 bytes long, so its length alone does not rule it out.
// 0xFFFF claims 65535 extra bytes. With flag 0x10 and no comment added, the search for the zero
// byte runs into the body and trailer of "abc". 0x1E sets the four flags for optional fields, and
// the first two 0x01 bytes then read as an extra length of 257, with 6 bytes left.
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

INSTANTIATE_TEST_SUITE_P(All, DetmwkStringHeaderFields, ::testing::ValuesIn(kFieldsPastTheEnd),
                         Name);

TEST(DetmwkString, RejectsLengthsAndDataThatCannotHoldAMember)
{
    const std::string member = tmwk("some data");
    const std::string n = std::to_string(member.size());
    // Header and trailer alone take 18 bytes, so 17 cannot be a member whatever the data are. In
    // the fifth row the data are one byte shorter than the length says. In the seventh an omitted
    // argument spoils the call although the member follows it.
    const std::vector<std::vector<Arg>> calls = {
        {Arg("0"), Arg(member)},
        {Arg("17"), Arg(member)},
        {Arg("x"), Arg(member)},
        {Arg("-5"), Arg(member)},
        {Arg(n), Arg(member.substr(1))},
        {Arg(n), std::nullopt},
        {Arg(n), std::nullopt, Arg(member)},
        {Arg("17"), Arg(std::string(17, '\0'))},
    };
    for (const auto& args : calls) {
        auto r = tamwick().call("DETMWKSTRING", args);
        EXPECT_EQ(r.rc, 40u);
        EXPECT_TRUE(r.untouched);
    }
    // The last data argument counts; longer data are cut to the length.
    auto r = tamwick().call("DETMWKSTRING", {Arg(n), Arg(std::string(member.size(), 'j')),
                                             Arg(member + "trailing")});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "some data");
}

}  // namespace
