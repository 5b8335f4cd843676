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
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// Without the probe, a single request above 256 MiB stops the test instead.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
#endif

namespace {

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
TEST(BadInput, LargestAllocationIsTheResultWhileTheStoredLengthIsRight)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: the probe cannot count allocations";
    // zlib's state and 32 KiB window, the harness's own small blocks.
    constexpr size_t kConstant = 64 * 1024;
    const std::vector<std::pair<std::string, std::string>> sets = {
        {"empty", ""},
        {"1 MiB random", rexxtest::random_bytes(1u << 20, 21)},
        {"1 MiB text", rexxtest::word_text(1u << 20, 22)},
        {"16 MiB zeros", std::string(16u << 20, '\0')},
    };
    for (const auto& [name, data] : sets) {
        const std::vector<std::pair<std::string, std::string>> members = {
            {"kovalt", kovalt_member(data)},
            {"tamwick", tamwick_member(data)},
            {"zlib all fields", reftest::member(data, kFText | kFHcrc | kFExtra | kFName | kFComment)},
        };
        for (const auto& [writer, m] : members) {
            for (const Reader& reader : kReaders) {
                const std::string what = std::string(reader.name) + ", " + name + " by " + writer;
                const Answer a = reader.read(m, what);
                const size_t largest = probe::largest();
                expect_data(a, data, what);
                EXPECT_LE(largest, std::max(data.size(), m.size()) + kConstant)
                    << what << ": the largest block";
            }
        }
    }
}

// Every valid member, cut at every length, is refused by both readers: the
// deflate stream never ends inside what is left.
TEST(BadInput, EveryMemberCutAtEveryLength)
{
    const std::string text = rexxtest::sample_text(1500);
    const std::string random = rexxtest::random_bytes(700, 5);
    const std::vector<std::pair<std::string, std::string>> members = {
        {"kovalt text", kovalt_member(text)},
        {"kovalt stored", kovalt_member(random, "0")},
        {"kovalt empty", kovalt_member("")},
        {"tamwick text", tamwick_member(text)},
        {"tamwick random", tamwick_member(random)},
        {"zlib all fields", reftest::member(text, kFText | kFHcrc | kFExtra | kFName | kFComment)},
    };
    for (const auto& [name, m] : members) {
        for (const Reader& reader : kReaders) {
            for (size_t len = 0; len < m.size(); ++len) {
                const std::string what = std::string(reader.name) + ", " + name + " cut to " +
                                         std::to_string(len) + " of " + std::to_string(m.size());
                expect_refused(reader.read(m.substr(0, len), what), what);
            }
        }
    }
}

// Bytes behind a complete member are ignored: the stream ends before them.
TEST(BadInput, BytesBehindAMemberAreIgnored)
{
    const std::string data = rexxtest::sample_text(3000);
    const std::string m = kovalt_member(data);
    for (const std::string& tail : {std::string("x"), std::string(8, '\xFF'), m}) {
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(reader.name) + " with " +
                                     std::to_string(tail.size()) + " bytes behind";
            expect_data(reader.read(m + tail, what), data, what);
        }
    }
}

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
TEST(BadInput, EveryHeaderFlagCombination)
{
    const std::string data = rexxtest::sample_text(500);
    for (int flg = 0; flg < 0x20; ++flg) {
        const std::string m = reftest::member(data, flg);
        ASSERT_TRUE(reftest::gunzip(m)) << "zlib refuses its own member, flags " << flg;
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(reader.name) + ", flags " + std::to_string(flg);
            expect_data(reader.read(m, what), data, what);
        }
    }
}

// Header fields that end early or never end, and extents too short for a
// trailer: both readers refuse them without reading past the input.
TEST(BadInput, HeaderFieldsThatNeverEnd)
{
    const std::string head("\x1F\x8B\x08", 3);
    const std::string rest("\x00\x00\x00\x00\x00\x03", 6);
    auto with = [&](int flg, const std::string& fields) {
        return head + std::string(1, static_cast<char>(flg)) + rest + fields;
    };
    const std::string deflated = reftest::raw_deflate("abc");
    const std::string trailer("\xC2\x41\x24\x35\x03\x00\x00\x00", 8);
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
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
    for (const auto& c : cases)
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(reader.name) + ", " + c.name;
            expect_refused(reader.read(c.input, what), what);
        }
}

// Short inputs to kvtInflateString: the empty string, 17 and 18 bytes.
TEST(BadInput, KovaltShortMembers)
{
    const std::string m = kovalt_member("");
    ASSERT_EQ(m.size(), 20u);
    for (size_t n : {0, 1, 9, 10, 17, 18, 19}) {
        const std::string what = "kvtInflateString of " + std::to_string(n) + " bytes";
        expect_refused(kovalt_read(m.substr(0, n), what), what);
    }
    expect_data(kovalt_read(m, "20 bytes"), "", "kvtInflateString of the 20-byte empty member");
}

// ISIZE claims up to 4 GiB, and values where ISIZE plus a little wraps
// around 32 bits.  ISIZE is at most a hint: both readers give back exactly
// the data, and the allocation stays in proportion to the member.
TEST(BadInput, IsizeClaimsUpToFourGiB)
{
    const uint32_t claims[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFECu, 0xFFFFFFEBu, 0xFFFFFFF0u,
                               0x80000000u, 0x7FFFFFFFu, 0x7FFFFFEBu, 0x40000000u, 100000000u,
                               1000000u, 1u};
    for (const std::string& data : {std::string(), std::string("abc"), rexxtest::sample_text(400)}) {
        for (uint32_t claim : claims) {
            const std::string m = reftest::member(data, 0, claim, true);
            for (const Reader& reader : kReaders) {
                const std::string what = std::string(reader.name) + ", " + std::to_string(data.size()) +
                                         " bytes claiming " + std::to_string(claim);
                expect_data(reader.read(m, what), data, what);
            }
        }
    }
}

// A member that expands about a thousandfold, 64 MiB of zeros in some
// 65 KB, is read in one pass by both readers: a reader that restarted in a
// block 3n larger each time would take minutes and hit the test's timeout.
TEST(BadInput, HighlyExpandingMemberIsReadInOnePass)
{
    const std::string zeros(64u << 20, '\0');
    const std::string m = reftest::member(zeros);
    for (const Reader& reader : kReaders) {
        const std::string what = std::string(reader.name) + ", 64 MiB of zeros";
        expect_data(reader.read(m, what), zeros, what);
    }
}

// The length argument of DetmwkString against a valid member: lengths of
// 0, 17 and 18, 2^32 - 1, the largest signed values, negative values, and
// lengths past the data are all refused with 40.
TEST(BadInput, DetmwkStringLengths)
{
    const std::string m = tamwick_member("abc");
    const std::string empty = tamwick_member("");
    ASSERT_EQ(empty.size(), 20u);
    const struct {
        std::string text;
        std::string member;
    } cases[] = {
        {"0", m},           {"17", m},          {"18", empty.substr(0, 18)},
        {"18", empty},      {"19", empty},      {"4294967295", m},
        {"$FFFFFFFF", m},   {"2147483647", m},  {"$7FFFFFFF", m},
        {"2147483648", m},  {"-2147483648", m}, {"$80000000", m},
        {"-20", empty},     {"-1", m},          {std::to_string(m.size() + 1), m},
        {"x", m},           {"", m},            {std::to_string(m.size()) + ".0", m},
        {"18446744073709551616", m},            {"$10000000000000000", m},
    };
    for (const auto& c : cases) {
        const std::string what = "DetmwkString with length '" + c.text + "' and " +
                                 std::to_string(c.member.size()) + " bytes";
        expect_refused(tamwick_read(c.member, what, c.text), what);
    }
    expect_data(tamwick_read(m, "exact", std::to_string(m.size())), "abc", "exact length");
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%zX", m.size());
    expect_data(tamwick_read(m, "hex", hex), "abc", "hexadecimal length");
    expect_data(tamwick_read(m, "blanks", " " + std::to_string(m.size()) + " "), "abc",
                "blanks around the length");

    // an omitted member, and an omitted length that reads as 0
    EXPECT_EQ(rexxtest::tamwick().call("DETMWKSTRING", {std::string("20"), std::nullopt}).rc, 40u);
    EXPECT_EQ(rexxtest::tamwick().call("DETMWKSTRING", {std::nullopt, m}).rc, 40u);
}

// The length argument of TmwkString: what is not a plain whole number,
// negative lengths and lengths past the data are 40 with retstr untouched.
TEST(BadInput, TmwkStringLengths)
{
    const std::string data = "abcdef";
    const struct {
        std::string text;
        long expect;  // the data length used, or -1 for 40
    } cases[] = {
        {"0", 0},          {"17", -1},          {"6", 6},           {"4294967295", -1},
        {"$FFFFFFFF", -1}, {"2147483647", -1},  {"$7FFFFFFF", -1},  {"2147483648", -1},
        {"-2147483648", -1}, {"$80000000", -1}, {"-1", -1},         {"-0", 0},
        {"7", -1},         {"x", -1},           {"", -1},           {"3 ", 3},
        {" 3", 3},         {"+3", 3},           {"$6", 6},          {std::string(300, '1'), -1},
        {"18446744073709551615", -1},           {"18446744073709551616", -1},
        {"$FFFFFFFFFFFFFFFF", -1},              {"$10000000000000000", -1},
        // read in full, and a zero byte is no digit
        {std::string(254, ' ') + "3", 3},       {std::string(255, ' ') + "3", 3},
        {std::string(300, '0') + "5", 5},       {std::string("3\0" "9", 3), -1},
        {std::string("\0" "3", 2), -1},
    };
    for (const auto& c : cases) {
        const std::string what = "TmwkString with length '" + c.text.substr(0, 20) + "'";
        probe::reset();
        const CallResult r = rexxtest::tamwick().call("TMWKSTRING", {c.text, data});
        check_allocation(data.size(), what);
        if (c.expect < 0) {
            EXPECT_EQ(r.rc, 40u) << what;
            EXPECT_TRUE(r.untouched) << what;
            continue;
        }
        ASSERT_EQ(r.rc, 0u) << what;
        const auto back = reftest::gunzip(r.value);
        EXPECT_TRUE(back && *back == data.substr(0, c.expect)) << what;
    }
    // an omitted data argument or an omitted length is 40
    for (const auto& args : {std::vector<rexxtest::Arg>{std::string("0"), std::nullopt},
                             std::vector<rexxtest::Arg>{std::nullopt, data}}) {
        const CallResult r = rexxtest::tamwick().call("TMWKSTRING", args);
        EXPECT_EQ(r.rc, 40u);
        EXPECT_TRUE(r.untouched);
    }
}

// The level argument of kvtDeflateString: no digit first is 40 with an
// empty result, a digit run above 9 (however long) is status "2".
TEST(BadInput, KvtDeflateStringLevels)
{
    const std::string data = rexxtest::sample_text(2000);
    const struct {
        const char* level;
        const char* expect;  // "40", "2" or "member"
    } cases[] = {
        {"", "40"},  {" 5", "40"}, {"x", "40"}, {"-1", "40"}, {"+1", "40"},
        {"10", "2"}, {"12", "2"},  {"4294967296", "2"},  {"99999999999999999999", "2"},
        {"2147483647", "2"}, {"2147483648", "2"},  {"4294967302", "2"},
        {"0", "member"}, {"9", "member"}, {"09", "member"}, {"7x", "member"},
        {"0000000000000000000007", "member"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string("kvtDeflateString level '") + c.level + "'";
        probe::reset();
        const CallResult r = rexxtest::kovalt().call("KVTDEFLATESTRING", {data, std::string(c.level)});
        check_allocation(data.size(), what);
        if (std::string(c.expect) == "40") {
            EXPECT_EQ(r.rc, 40u) << what;
            EXPECT_TRUE(r.value.empty()) << what;
        } else if (std::string(c.expect) == "2") {
            EXPECT_EQ(r.rc, 0u) << what;
            EXPECT_EQ(r.value, "2") << what;
        } else {
            EXPECT_EQ(r.rc, 0u) << what;
            const auto back = reftest::gunzip(r.value);
            EXPECT_TRUE(back && *back == data) << what;
        }
    }
}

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

}  // namespace

namespace {

// The file readers where memory runs out for their buffers or an engine's
// state (requests above a limit fail): status "2", and a target that was
// not there is not left behind; where the kept memory of earlier calls
// serves instead, the call succeeds with the whole data.
TEST(BadInput, FileReadersWithoutMemory)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: the probe cannot refuse allocations";
    const std::string data = rexxtest::word_text(300000, 31);
    const std::string source = rexxtest::scratch("nomemory.gz");
    ASSERT_TRUE(rexxtest::write_file(source, reftest::member(data) + reftest::member(data)));
    // Both libraries loaded first, through a call that keeps no file buffers.
    ASSERT_EQ(rexxtest::kovalt().call("KVTINFLATESTRING", {std::string()}).rc, 0u);
    rexxtest::tamwick().call("DETMWKSTRING", {std::string("0"), std::string()});
    for (const rexxtest::FileFunction& r : rexxtest::kFileFunctions) {
        if (!r.gzip_source)
            continue;
        for (size_t limit : {size_t{1000}, size_t{8000}, size_t{40000}, size_t{70000}}) {
            const std::string what = std::string(r.name) + ", requests above " +
                                     std::to_string(limit) + " bytes refused";
            const std::string target = rexxtest::scratch(std::string("nomemory-") + r.name);
            ::remove(target.c_str());
            probe::refuse_above(limit);
            const CallResult result = r.library().call(r.entry, {source, target});
            probe::refuse_above(0);
            EXPECT_EQ(result.rc, 0u) << what;
            if (result.value == "2") {
                EXPECT_FALSE(rexxtest::file_exists(target)) << what << ": a target left";
                continue;
            }
            EXPECT_EQ(result.value, r.done) << what;
            EXPECT_TRUE(rexxtest::read_file(target) == data + data) << what;
        }
    }
}

}  // namespace
