// The call frame of the six exports: argument counts, what a rejected call
// leaves in retstr, and the export table itself.
#include "rexx_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rexxtest::Arg;
using rexxtest::tamwick;

namespace {

const char* const kWorkers[] = {"TMWKFILE", "DETMWKFILE", "TMWKSTRING", "DETMWKSTRING"};
const char* const kFrames[] = {"TMWKLOADFUNCS", "TMWKUNLOADFUNCS"};

TEST(Frame, ExportsTheSixUpperCaseNames)
{
    ASSERT_TRUE(tamwick().loaded());
    for (const char* name : kWorkers)
        EXPECT_NE(tamwick().symbol(name), nullptr) << name;
    for (const char* name : kFrames)
        EXPECT_NE(tamwick().symbol(name), nullptr) << name;
    // Regina matches the mixed-case entry names itself; they are not exported.
    for (const char* name : {"TmwkFile", "DetmwkString", "TmwkLoadFuncs"})
        EXPECT_EQ(tamwick().symbol(name), nullptr) << name;
}

TEST(Frame, WorkerWithFewerThanTwoArgumentsLeavesRetstrUntouched)
{
    const std::vector<std::vector<Arg>> calls = {
        {}, {Arg("a")}, {std::nullopt}, {Arg("3")}, {Arg("")}};
    for (const char* name : kWorkers) {
        for (const auto& args : calls) {
            auto r = tamwick().call(name, args);
            EXPECT_EQ(r.rc, 40u) << name << " with " << args.size();
            EXPECT_TRUE(r.untouched) << name;
            EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << name;
        }
    }
}

TEST(Frame, LoaderAndUnloaderRejectArgumentsWithEmptyResult)
{
    for (const char* name : kFrames) {
        for (const auto& args : std::vector<std::vector<Arg>>{{Arg("x")}, {std::nullopt},
                                                              {Arg("a"), Arg("b")}}) {
            auto r = tamwick().call(name, args);
            EXPECT_EQ(r.rc, 40u) << name;
            EXPECT_FALSE(r.untouched) << name;  // the length was set to 0
            EXPECT_EQ(r.value, "") << name;
            EXPECT_FALSE(r.allocated) << name;
            EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << name;
        }
    }
}

TEST(Frame, LoaderAndUnloaderAcceptNoArgumentsTwice)
{
    // Outside a running interpreter registration is refused; the package
    // ignores the answer and still succeeds with an empty result.
    for (const char* name : {"TMWKLOADFUNCS", "TMWKLOADFUNCS", "TMWKUNLOADFUNCS",
                             "TMWKUNLOADFUNCS"}) {
        auto r = tamwick().call(name, {}, 256, 77);
        EXPECT_EQ(r.rc, 0u) << name;
        EXPECT_EQ(r.value, "") << name;
        EXPECT_FALSE(r.allocated) << name;
        EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << name;
    }
}

}  // namespace
