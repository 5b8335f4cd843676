// The packages with an interpreter on Windows: the SAA calls bound at run
// time reach the test host (regina.dll or rexxapi.dll), registration goes
// through it, every block of result storage comes from it and goes back to
// it, and a refusal of storage is want of memory.
#include "gzip_ref.h"
#include "host_hooks.h"
#include "rexx_call.h"
#include "want_of_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rexxtest::Arg;

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(rexxtest::host(), nullptr) << "REXXTEST_HOST names no loadable host";
        ASSERT_TRUE(rexxtest::kovalt().loaded());
        ASSERT_TRUE(rexxtest::tamwick().loaded());
        hosttest::largest_request();
    }
    // Every block handed over was given back, once.
    void TearDown() override { EXPECT_EQ(hosttest::live_blocks(), 0); }
};

const char* const kKovaltNames[] = {"kvtUnloadFuncs",   "kvtLoadFuncs",    "kvtDeflateFile",
                                    "kvtInflateFile",   "kvtDeflateString", "kvtInflateString"};
const char* const kTamwickNames[] = {"TmwkFile", "DetmwkFile", "TmwkString", "DetmwkString"};

TEST_F(Host, KovaltRegistersItsSixNamesWithTheInterpreter)
{
    ASSERT_EQ(rexxtest::kovalt().call("KVTLOADFUNCS", {}).rc, 0u);
    for (const char* name : kKovaltNames) {
        const auto registered = hosttest::registration(name);
        ASSERT_TRUE(registered.has_value()) << name;
        EXPECT_EQ(registered->first, "KOVALT") << name;
        EXPECT_EQ(registered->second, name);
    }
    // The interpreter resolves the mixed-case entry against the export.
    const auto member = hosttest::call("kvtDeflateString", {"through the host\r\n"});
    ASSERT_EQ(member.rc, 0u);
    EXPECT_EQ(reftest::gunzip(member.value), std::string("through the host\r\n"));
    EXPECT_EQ(hosttest::call("kvtInflateString", {member.value}).value, "through the host\r\n");

    ASSERT_EQ(rexxtest::kovalt().call("KVTUNLOADFUNCS", {}).rc, 0u);
    for (const char* name : kKovaltNames)
        EXPECT_FALSE(hosttest::registration(name).has_value()) << name;
    EXPECT_EQ(hosttest::call("kvtDeflateString", {"x"}).rc, ~0ul);
}

TEST_F(Host, TamwickRegistersItsFourWorkersWithTheInterpreter)
{
    ASSERT_EQ(rexxtest::tamwick().call("TMWKLOADFUNCS", {}).rc, 0u);
    for (const char* name : kTamwickNames) {
        const auto registered = hosttest::registration(name);
        ASSERT_TRUE(registered.has_value()) << name;
        EXPECT_EQ(registered->first, "TAMWICK") << name;
        EXPECT_EQ(registered->second, name);
    }
    const auto member = hosttest::call("TmwkString", {"6", "abc\r\n\x1A"});
    ASSERT_EQ(member.rc, 0u);
    EXPECT_EQ(reftest::gunzip(member.value), std::string("abc\r\n\x1A"));
    const std::string length = std::to_string(member.value.size());
    EXPECT_EQ(hosttest::call("DetmwkString", {length, member.value}).value, "abc\r\n\x1A");

    ASSERT_EQ(rexxtest::tamwick().call("TMWKUNLOADFUNCS", {}).rc, 0u);
    for (const char* name : kTamwickNames)
        EXPECT_FALSE(hosttest::registration(name).has_value()) << name;
}

// The size asked of RexxAllocateMemory arrives whole through either
// interpreter's signature (a ULONG for Regina, a size_t for ooRexx).
TEST_F(Host, SizesReachTheAllocatorWhole)
{
    const std::string data(1000, 'a');
    const std::string member = reftest::member(data);
    auto r = rexxtest::tamwick().call("DETMWKSTRING", {Arg(std::to_string(member.size())), Arg(member)});
    ASSERT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.value == data);
    EXPECT_EQ(hosttest::largest_request(), data.size());  // the block ISIZE sizes

    r = rexxtest::kovalt().call("KVTDEFLATESTRING", {Arg("abc")});
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(hosttest::largest_request(), 10u + 3 + 3 / 1000 + 15 + 8);
}

// Storage the host refuses is want of memory.
TEST_F(Host, RefusedStorageIsWantOfMemory)
{
    hosttest::RefusingAbove refusing(0);
    wintest::expect_want_of_memory();
}

}  // namespace
