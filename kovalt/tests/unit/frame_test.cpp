// The call frame every export shares: argument counts, omitted arguments,
// an empty result on every rejected call, and where a status is written.

#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using rexxtest::Arg;
using rexxtest::kovalt;
using rexxtest::scratch;

namespace {

using rexxtest::operator<<;

// Checks what the exported entries have in common, whatever their work is: which calls they
// reject, and how a result is handed back. Rejected calls must give code 40, an empty result and
// no side effects, and the tables cover wrong counts, omitted arguments and malformed levels.
// Accepted calls give code 0, with a status placed in the supplied buffer when it fits and in
// allocated storage when it does not. The fixture writes the source file before each test, so no
// test depends on another having run.
constexpr char kSrcName[] = "frame-src.txt";
// The same name as a std::string, for building paths and comparing arguments; the table of status
// calls holds plain pointers and takes kSrcName.
const std::string kSrc = kSrcName;
const std::string kDst = "never-created";

class Frame : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a source that could not be written
    // is not mistaken for a fault of the entry.
    void SetUp() override { ASSERT_TRUE(rexxtest::write_file(scratch(kSrc), "some data\n")); }
};

struct Rejected {
    const char* entry;
    std::vector<Arg> args;
};

// The entry and its arguments, spelled, the two file names as Source and
// Target: KVTDEFLATEFILE_Source_Target_Blank_5.
std::string row_name(const Rejected& c)
{
    std::string name = c.entry;
    // Without this suffix a row with no arguments would be named by the bare entry, since the loop
    // below adds nothing.
    if (c.args.empty())
        name += "_NoArguments";
    // An omitted argument equals neither file name, so it falls through to spelled() like the
    // other plain values.
    for (const Arg& arg : c.args)
        name += "_" + (arg == kSrc ? "Source" : arg == kDst ? "Target" : rexxtest::spelled(arg));
    return name;
}

// The parameter interface is added to Frame because TestWithParam would bring in a second
// ::testing::Test base.
class FrameRejects : public Frame, public ::testing::WithParamInterface<Rejected> {};

TEST_P(FrameRejects, ReturnsFortyWithEmptyResultAndTouchesNothing)
{
    const Rejected& c = GetParam();
    // Taken before the call, so that the count afterwards shows a descriptor left open on the
    // rejection path.
    const int fds = rexxtest::open_fd_count();
    auto r = kovalt().call(c.entry, c.args);
    EXPECT_EQ(r.rc, 40u);
    EXPECT_FALSE(r.allocated);
    EXPECT_TRUE(r.value.empty());
    // An empty value alone does not prove this: the entry has to store the zero length itself and
    // not leave the frame as it was given.
    EXPECT_FALSE(r.untouched) << "the length on entry must be set to 0";
    EXPECT_EQ(r.buffer, std::string(256, '\xEE'));
    EXPECT_FALSE(rexxtest::file_exists(scratch("never-created")));
    EXPECT_EQ(rexxtest::open_fd_count(), fds);
}

// The rows sit just outside the accepted counts: none for load and unload, two or three for
// KVTDEFLATEFILE, two for KVTINFLATEFILE, one or two for KVTDEFLATESTRING and one for
// KVTINFLATESTRING. An empty string still counts as an argument, as the KVTUNLOADFUNCS row shows.
INSTANTIATE_TEST_SUITE_P(
    KovaltCounts, FrameRejects,
    ::testing::Values(
        Rejected{"KVTLOADFUNCS", {Arg("x")}},
        Rejected{"KVTLOADFUNCS", {Arg("x"), Arg("y")}},
        Rejected{"KVTUNLOADFUNCS", {Arg("")}},
        Rejected{"KVTDEFLATEFILE", {}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc)}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("6"), Arg("x")}},
        Rejected{"KVTINFLATEFILE", {}},
        Rejected{"KVTINFLATEFILE", {Arg(kSrc)}},
        Rejected{"KVTINFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("6")}},
        Rejected{"KVTDEFLATESTRING", {}},
        Rejected{"KVTDEFLATESTRING", {Arg("a"), Arg("6"), Arg("x")}},
        Rejected{"KVTINFLATESTRING", {}},
        Rejected{"KVTINFLATESTRING", {Arg("a"), Arg("b")}}),
    rexxtest::RowName());

// Here the count is acceptable but a required argument is missing from its place, so a check of
// the count alone would let these calls through. A level after the gap does not make up for it.
INSTANTIATE_TEST_SUITE_P(
    KovaltOmittedArguments, FrameRejects,
    ::testing::Values(
        Rejected{"KVTDEFLATEFILE", {std::nullopt, Arg(kDst)}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), std::nullopt}},
        Rejected{"KVTDEFLATEFILE", {std::nullopt, std::nullopt, Arg("6")}},
        Rejected{"KVTINFLATEFILE", {std::nullopt, Arg(kDst)}},
        Rejected{"KVTINFLATEFILE", {Arg(kSrc), std::nullopt}},
        Rejected{"KVTDEFLATESTRING", {std::nullopt}},
        Rejected{"KVTDEFLATESTRING", {std::nullopt, Arg("6")}},
        Rejected{"KVTINFLATESTRING", {std::nullopt}}),
    rexxtest::RowName());

// A level must begin with a digit, so an empty one, a leading blank, a sign or a letter rejects
// the call. A number that is merely too large, such as "12", is no malformed call and gives status
// "2" with code 0.
INSTANTIATE_TEST_SUITE_P(
    KovaltMalformedLevels, FrameRejects,
    ::testing::Values(
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg(" 5")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("x")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("-1")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg(" 5")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("x")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("+1")}}),
    rexxtest::RowName());

// Outside a running interpreter the registrations are refused; that is not
// reported: both accept no arguments and return empty, twice.
struct Entry {
    const char* name;
};

class FrameLoadOrUnload : public Frame, public ::testing::WithParamInterface<Entry> {};

TEST_P(FrameLoadOrUnload, AcceptsNoArgumentsAndReturnsEmpty)
{
    const char* entry = GetParam().name;
    // The second round shows that repeating the call gives the same answer as the first.
    for (int time = 1; time <= 2; ++time) {
        auto r = kovalt().call(entry, {});
        EXPECT_EQ(r.rc, 0u) << entry << ", call " << time;
        EXPECT_TRUE(r.value.empty()) << entry << ", call " << time;
        EXPECT_FALSE(r.allocated) << entry << ", call " << time;
    }
}

INSTANTIATE_TEST_SUITE_P(Kovalt, FrameLoadOrUnload,
                         ::testing::Values(Entry{"KVTLOADFUNCS"}, Entry{"KVTUNLOADFUNCS"}),
                         rexxtest::RowName());

TEST_F(Frame, StatusIsOneDigitAndZeroInSuppliedBuffer)
{
    auto r = kovalt().call("KVTDEFLATEFILE", {Arg(scratch(kSrc)), Arg(scratch("status.gz"))});
    ASSERT_EQ(r.rc, 0u);
    // The value has length 1, so the zero byte behind the digit is written but not counted.
    EXPECT_EQ(r.value, "0");
    EXPECT_FALSE(r.allocated);
    EXPECT_EQ(r.buffer[0], '0');
    EXPECT_EQ(r.buffer[1], '\0');
    // Two of the 256 bytes are used, and the other 254 must keep their fill.
    EXPECT_EQ(r.buffer.substr(2), std::string(254, '\xEE'));
}

// A supplied buffer too small for the digit and its zero is never written:
// the status gets storage of its own.
struct SmallBuffer {
    // The real size and the length announced to the entry are separate. With 256 bytes of storage
    // and an announced length of 0 or 1, a write past the announced length lands in filled memory
    // and is seen.
    size_t buffer_size;
    size_t initial_length;
};

std::string row_name(const SmallBuffer& b)
{
    // Both numbers are needed to keep names unique, since two rows share the size 256.
    return "Buffer" + std::to_string(b.buffer_size) + "Length" + std::to_string(b.initial_length);
}

// A call that gives a status (names in the scratch folder); the inflation
// first has the member it reads written.
struct StatusCall {
    const char* name;
    const char* entry;
    std::vector<const char*> files;  // file names, then the other arguments
    // These are passed as they stand, after the files, which are first turned into scratch paths.
    std::vector<const char*> others;
    const char* status;
};

// The rows bring out all of "0", "1" and "2", from file and string entries alike, because storage
// for the status must not depend on which one it is.
const StatusCall kStatusCalls[] = {
    {"deflated file", "KVTDEFLATEFILE", {kSrcName, "small.gz"}, {}, "0"},
    {"missing source", "KVTDEFLATEFILE", {"missing", "small.gz"}, {}, "1"},
    {"inflated file", "KVTINFLATEFILE", {"small.gz", "small.out"}, {}, "0"},
    {"refused level", "KVTDEFLATESTRING", {}, {"abc", "12"}, "2"},
    {"not a member", "KVTINFLATESTRING", {}, {"not a member at all"}, "2"},
};

class FrameSmallBuffer
    : public Frame, public ::testing::WithParamInterface<std::tuple<SmallBuffer, StatusCall>> {};

TEST_P(FrameSmallBuffer, StatusIsAllocated)
{
    const auto& [c, call] = GetParam();
    // The member is made here and not taken from the "deflated file" row, so this row also works
    // when run alone or in another order.
    if (std::string(call.entry) == "KVTINFLATEFILE") {
        ASSERT_EQ(kovalt().call("KVTDEFLATEFILE", {Arg(scratch(kSrc)), Arg(scratch("small.gz"))}).value,
                  "0");
    }
    std::vector<Arg> args;
    for (const char* file : call.files)
        args.push_back(Arg(scratch(file)));
    for (const char* other : call.others)
        args.push_back(Arg(other));
    auto r = kovalt().call(call.entry, args, c.buffer_size, c.initial_length);
    EXPECT_EQ(r.rc, 0u) << call.entry;
    EXPECT_EQ(r.value, call.status) << call.entry;
    EXPECT_TRUE(r.allocated) << call.entry;
    // For a buffer of size 0 both sides are empty, and the allocated flag above is what carries
    // the check.
    EXPECT_EQ(r.buffer, std::string(c.buffer_size, '\xEE')) << call.entry;
}

// Four buffers times five calls give 20 tests. A length of 1 is still too small, as the digit and
// its zero need two bytes.
INSTANTIATE_TEST_SUITE_P(Kovalt, FrameSmallBuffer,
                         ::testing::Combine(::testing::Values(SmallBuffer{256, 0}, SmallBuffer{256, 1},
                                                              SmallBuffer{1, 1}, SmallBuffer{0, 0}),
                                            ::testing::ValuesIn(kStatusCalls)),
                         rexxtest::RowName());

}  // namespace
