// The stored length (ISIZE) of a member only sizes the first block of both
// string readers' output: a wrong claim, or one whose block cannot be had,
// must never change the result.  Here every request above 1 GiB fails, as
// all of them near 4 GiB do in a 32-bit process: the probe refuses them, or
// in a sanitizer build the sanitizer's allocator does.
#include "allocation_probe.h"
#include "gzip_ref.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}
#endif

namespace {

using rexxtest::operator<<;

using rexxtest::CallResult;

constexpr size_t kLimit = size_t{1} << 30;

// Data whose deflate stream (zlib's, at level 6) is 1,000 bytes longer than
// 2^32 / 1032, about 4 MiB: 1032 times its length, the most such data can
// fill, passes 2^32 and wraps in a 32-bit size_t to about 1 MB, under the
// data's own length.  Random bytes deflate to their length and a little
// more, so one correction hits the mark.
std::string data_just_past_the_wrap()
{
    const size_t target = static_cast<size_t>((uint64_t{1} << 32) / 1032 + 1000);
    std::string data = rexxtest::random_bytes(target, 9);
    data.resize(target - (reftest::raw_deflate(data).size() - target));
    return data;
}

const std::string kData = data_just_past_the_wrap();
const uint32_t kSize = static_cast<uint32_t>(kData.size());
const size_t kDeflateSize = reftest::raw_deflate(kData).size();

TEST(StoredLengthData, DeflatesJustPastTheWrap)
{
    EXPECT_GT(uint64_t{kDeflateSize} * 1032, uint64_t{1} << 32);
    EXPECT_LT(uint64_t{kDeflateSize} * 1032 % (uint64_t{1} << 32), kData.size());
}

class StoredLength : public ::testing::Test {
protected:
    void SetUp() override { probe::refuse_above(kLimit); }
    void TearDown() override { probe::refuse_above(0); }
};

CallResult kovalt_read(const std::string& m)
{
    return rexxtest::kovalt().call("KVTINFLATESTRING", {m});
}

CallResult tamwick_read(const std::string& m)
{
    return rexxtest::tamwick().call("DETMWKSTRING", {std::to_string(m.size()), m});
}

struct Reader {
    const char* name;
    CallResult (*read)(const std::string&);
};

const Reader kReaders[] = {{"kvtInflateString", kovalt_read}, {"DetmwkString", tamwick_read}};

struct Claim {
    const char* name;
    uint32_t claim;
};

const Claim kClaims[] = {
    {"the true length", kSize},
    {"zero", 0},
    {"one byte", 1},
    {"one byte short", kSize - 1},
    {"one byte more", kSize + 1},
    {"1 GiB and 1, refused", static_cast<uint32_t>(kLimit + 1)},
    {"0xF0000000, 3.75 GiB, refused", 0xF0000000u},
    {"4 GiB less 1, refused", 0xFFFFFFFFu},
};

class StoredLengthClaim : public StoredLength,
                          public ::testing::WithParamInterface<std::tuple<Claim, Reader>> {};

TEST_P(StoredLengthClaim, ChangesNotTheResult)
{
    const auto& [c, reader] = GetParam();
    const std::string m = reftest::member(kData, 0, c.claim, true);
    const CallResult r = reader.read(m);
    EXPECT_EQ(r.rc, 0u) << reader.name << ", claim " << c.name;
    EXPECT_TRUE(r.allocated && r.value == kData)
        << reader.name << ", claim " << c.name << ": " << r.value.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(StringReaders, StoredLengthClaim,
                         ::testing::Combine(::testing::ValuesIn(kClaims),
                                            ::testing::ValuesIn(kReaders)),
                         rexxtest::RowName());

// The bytes requested from the heap by one call of `entry` on `args`, and
// whether it gave `expected`.  The call is made in place, so that nothing
// but the function's own requests are counted.
size_t requested_by(const rexxtest::Library& lib, const char* entry,
                    const std::vector<std::string>& args, const std::string& expected,
                    bool* gave_expected)
{
    auto fn = reinterpret_cast<rexxtest::Entry>(lib.symbol(entry));
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i].strlength = args[i].size();
        argv[i].strptr = const_cast<char*>(args[i].data());
    }
    char buffer[256];
    RXSTRING ret;
    ret.strptr = buffer;
    ret.strlength = sizeof buffer;
    probe::reset();
    const ULONG rc = fn(entry, static_cast<ULONG>(argv.size()), argv.data(), "SESSION", &ret);
    const size_t requested = probe::total();
    *gave_expected = rc == 0 && ret.strptr != buffer && ret.strlength == expected.size() &&
                     std::memcmp(ret.strptr, expected.data(), expected.size()) == 0;
    if (ret.strptr != buffer)
        RexxFreeMemory(ret.strptr);
    return requested;
}

// With a true claim, the result is inflated into one block of its size: the
// call requests little more than that block and zlib's state.  A bound on
// that size that wrapped past 2^32 gave a far smaller first block, then
// growth and a copy.
struct ReaderCall {
    const char* name;
    const rexxtest::Library& (*library)();
    const char* entry;
    std::vector<std::string> (*args)(const std::string& member);
};

const ReaderCall kReaderCalls[] = {
    {"kvtInflateString", rexxtest::kovalt, "KVTINFLATESTRING",
     [](const std::string& m) { return std::vector<std::string>{m}; }},
    {"DetmwkString", rexxtest::tamwick, "DETMWKSTRING",
     [](const std::string& m) { return std::vector<std::string>{std::to_string(m.size()), m}; }},
};

class StoredLengthTrueClaim : public StoredLength,
                              public ::testing::WithParamInterface<ReaderCall> {};

TEST_P(StoredLengthTrueClaim, IsOneBlock)
{
    if (!probe::active())
        GTEST_SKIP() << "sanitizer build: the sanitizer owns the allocator";
    const ReaderCall& c = GetParam();
    const std::string m = reftest::member(kData, 0, kSize, true);
    bool gave = false;
    const size_t requested = requested_by(c.library(), c.entry, c.args(m), kData, &gave);
    EXPECT_TRUE(gave) << c.name;
    EXPECT_LE(requested, kData.size() + 64 * 1024) << c.name;
}

INSTANTIATE_TEST_SUITE_P(StringReaders, StoredLengthTrueClaim, ::testing::ValuesIn(kReaderCalls),
                         rexxtest::RowName());

}  // namespace
