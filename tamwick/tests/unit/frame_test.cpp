// The call frame of the six exports: argument counts, what a rejected call
// leaves in retstr, and the export table itself.
#include "rexx_call.h"
#include "row_names.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using rexxtest::Arg;
using rexxtest::tamwick;

namespace {

using rexxtest::operator<<;

// An export, or another name, under its own name.
struct Name {
    const char* name;
};

// Both tables feed several suites below: the workers are tested for refusing fewer than two
// arguments, the frames for refusing any at all.
const Name kWorkers[] = {{"TMWKFILE"}, {"DETMWKFILE"}, {"TMWKSTRING"}, {"DETMWKSTRING"}};
const Name kFrames[] = {{"TMWKLOADFUNCS"}, {"TMWKUNLOADFUNCS"}};

// The arguments of one call, described.
struct Call {
    const char* name;
    std::vector<Arg> args;
};

// Instantiated once for each table, so all six names are looked up.
class Exported : public ::testing::TestWithParam<Name> {};

TEST_P(Exported, UnderItsUpperCaseName)
{
    // A library that did not load ends the test here, so that a null symbol below points to a
    // missing export.
    ASSERT_TRUE(tamwick().loaded());
    EXPECT_NE(tamwick().symbol(GetParam().name), nullptr) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(TamwickWorkers, Exported, ::testing::ValuesIn(kWorkers), rexxtest::RowName());
INSTANTIATE_TEST_SUITE_P(TamwickFrames, Exported, ::testing::ValuesIn(kFrames), rexxtest::RowName());

// Regina matches the mixed-case entry names itself; they are not exported.
class NotExported : public ::testing::TestWithParam<Name> {};

TEST_P(NotExported, UnderAMixedCaseName)
{
    // Without this check a library that failed to load could pass for one that rightly lacks the
    // name.
    ASSERT_TRUE(tamwick().loaded());
    EXPECT_EQ(tamwick().symbol(GetParam().name), nullptr) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Tamwick, NotExported,
                         ::testing::Values(Name{"TmwkFile"}, Name{"DetmwkString"},
                                           Name{"TmwkLoadFuncs"}),
                         rexxtest::RowName());

// Each worker meets each argument list, 4 x 5 = 20 rows. An omitted argument, std::nullopt, still
// takes a place in the list, so {std::nullopt} is a call with one argument.
class WorkerWithFewerThanTwoArguments : public ::testing::TestWithParam<std::tuple<Name, Call>> {};

TEST_P(WorkerWithFewerThanTwoArguments, LeavesRetstrUntouched)
{
    const auto& [worker, call] = GetParam();
    auto r = tamwick().call(worker.name, call.args);
    // A rejection has to show in three ways: rc 40, the untouched flag, and 256 buffer bytes that
    // are still 0xEE. The last one catches a write into the buffer that leaves the length alone.
    EXPECT_EQ(r.rc, 40u) << worker.name << " with " << call.args.size();
    EXPECT_TRUE(r.untouched) << worker.name;
    EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << worker.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tamwick, WorkerWithFewerThanTwoArguments,
    ::testing::Combine(::testing::ValuesIn(kWorkers),
                       ::testing::Values(Call{"none", {}}, Call{"a letter", {Arg("a")}},
                                         Call{"an omitted one", {std::nullopt}},
                                         Call{"a number", {Arg("3")}},
                                         Call{"an empty one", {Arg("")}})),
    rexxtest::RowName());

// Two frames by three lists make 6 rows. One omitted argument is enough for a rejection, so the
// count decides, not whether an argument has a value.
class LoaderOrUnloaderWithArguments : public ::testing::TestWithParam<std::tuple<Name, Call>> {};

TEST_P(LoaderOrUnloaderWithArguments, IsRejectedWithEmptyResult)
{
    const auto& [frame, call] = GetParam();
    auto r = tamwick().call(frame.name, call.args);
    EXPECT_EQ(r.rc, 40u) << frame.name;
    EXPECT_FALSE(r.untouched) << frame.name;  // the length was set to 0
    // Unlike a rejected worker, a rejected loader or unloader leaves an empty string: length 0, no
    // block allocated, no buffer byte written.
    EXPECT_EQ(r.value, "") << frame.name;
    EXPECT_FALSE(r.allocated) << frame.name;
    EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << frame.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tamwick, LoaderOrUnloaderWithArguments,
    ::testing::Combine(::testing::ValuesIn(kFrames),
                       ::testing::Values(Call{"a letter", {Arg("x")}},
                                         Call{"an omitted one", {std::nullopt}},
                                         Call{"two", {Arg("a"), Arg("b")}})),
    rexxtest::RowName());

// Outside a running interpreter registration is refused; the package
// ignores the answer and still succeeds with an empty result, twice.
class LoaderOrUnloader : public ::testing::TestWithParam<Name> {};

TEST_P(LoaderOrUnloader, AcceptsNoArgumentsTwice)
{
    const char* name = GetParam().name;
    // The second pass shows that the first leaves nothing behind that makes a repeated call fail;
    // the messages tell which pass it was.
    for (int time = 1; time <= 2; ++time) {
        auto r = tamwick().call(name, {}, 256, 77);
        EXPECT_EQ(r.rc, 0u) << name << ", call " << time;
        EXPECT_EQ(r.value, "") << name << ", call " << time;
        EXPECT_FALSE(r.allocated) << name << ", call " << time;
        // An empty result is told by the length alone, so the buffer must keep its 0xEE bytes even
        // on success.
        EXPECT_EQ(r.buffer, std::string(256, '\xEE')) << name << ", call " << time;
    }
}

INSTANTIATE_TEST_SUITE_P(Tamwick, LoaderOrUnloader, ::testing::ValuesIn(kFrames), rexxtest::RowName());

}  // namespace
