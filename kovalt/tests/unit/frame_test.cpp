// The call frame every export shares: argument counts, omitted arguments,
// an empty result on every rejected call, and where a status is written.

#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rexxtest::Arg;
using rexxtest::kovalt;
using rexxtest::scratch;

namespace {

// Calls the exports with good and bad argument lists and checks what they leave in the result. A
// rejected call returns 40 with an empty result, while a call that runs returns 0 and reports
// success or failure of its work as a one-digit status where it has one. The parameterized
// fixtures build on Frame, which writes a source file before each test. The supplied buffer is
// expected to keep its 0xEE fill wherever nothing should be written.
const std::string kSrc = "frame-src.txt";
const std::string kDst = "never-created";

class Frame : public ::testing::Test {
protected:
    // A failure here is fatal, so no test body runs without its source file.
    void SetUp() override { ASSERT_TRUE(rexxtest::write_file(scratch(kSrc), "some data\n")); }
};

struct Rejected {
    const char* entry;
    std::vector<Arg> args;
};

// WithParamInterface adds the parameter to Frame, which already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class FrameRejects : public Frame, public ::testing::WithParamInterface<Rejected> {};

TEST_P(FrameRejects, ReturnsFortyWithEmptyResultAndTouchesNothing)
{
    const Rejected& c = GetParam();
    const int fds = rexxtest::open_fd_count();
    auto r = kovalt().call(c.entry, c.args);
    EXPECT_EQ(r.rc, 40u);
    EXPECT_FALSE(r.allocated);
    EXPECT_TRUE(r.value.empty());
    EXPECT_FALSE(r.untouched) << "the length on entry must be set to 0";
    EXPECT_EQ(r.buffer, std::string(256, '\xEE'));
    EXPECT_FALSE(rexxtest::file_exists(scratch("never-created")));
    EXPECT_EQ(rexxtest::open_fd_count(), fds);
}

// Accepted counts are 0 for load and unload, 2 or 3 for KVTDEFLATEFILE, 2 for KVTINFLATEFILE, 1 or
// 2 for KVTDEFLATESTRING and 1 for KVTINFLATESTRING. An empty string still counts as an argument,
// so KVTUNLOADFUNCS rejects it.
INSTANTIATE_TEST_SUITE_P(
    Counts, FrameRejects,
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
        Rejected{"KVTINFLATESTRING", {Arg("a"), Arg("b")}}));

// The counts are valid here, so the rejection comes from a required argument that has no value.
INSTANTIATE_TEST_SUITE_P(
    OmittedArguments, FrameRejects,
    ::testing::Values(
        Rejected{"KVTDEFLATEFILE", {std::nullopt, Arg(kDst)}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), std::nullopt}},
        Rejected{"KVTDEFLATEFILE", {std::nullopt, std::nullopt, Arg("6")}},
        Rejected{"KVTINFLATEFILE", {std::nullopt, Arg(kDst)}},
        Rejected{"KVTINFLATEFILE", {Arg(kSrc), std::nullopt}},
        Rejected{"KVTDEFLATESTRING", {std::nullopt}},
        Rejected{"KVTDEFLATESTRING", {std::nullopt, Arg("6")}},
        Rejected{"KVTINFLATESTRING", {std::nullopt}}));

// A level must begin with a digit. An empty string, a blank, a sign or a letter gives 40, unlike
// the number 12, which kvtDeflateString answers with status 2.
INSTANTIATE_TEST_SUITE_P(
    MalformedLevels, FrameRejects,
    ::testing::Values(
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg(" 5")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("x")}},
        Rejected{"KVTDEFLATEFILE", {Arg(kSrc), Arg(kDst), Arg("-1")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg(" 5")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("x")}},
        Rejected{"KVTDEFLATESTRING", {Arg("data"), Arg("+1")}}));

// Each function is called twice in a row, so a repeated load or unload must answer like the first.
TEST_F(Frame, LoadAndUnloadAcceptNoArgumentsAndReturnEmpty)
{
    // Outside a running interpreter the registrations are refused; that is
    // not reported.
    for (const char* entry : {"KVTLOADFUNCS", "KVTLOADFUNCS", "KVTUNLOADFUNCS", "KVTUNLOADFUNCS"}) {
        auto r = kovalt().call(entry, {});
        EXPECT_EQ(r.rc, 0u) << entry;
        EXPECT_TRUE(r.value.empty()) << entry;
        EXPECT_FALSE(r.allocated) << entry;
    }
}

TEST_F(Frame, StatusIsOneDigitAndZeroInSuppliedBuffer)
{
    auto r = kovalt().call("KVTDEFLATEFILE", {Arg(scratch(kSrc)), Arg(scratch("status.gz"))});
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "0");
    EXPECT_FALSE(r.allocated);
    EXPECT_EQ(r.buffer[0], '0');
    EXPECT_EQ(r.buffer[1], '\0');
    // Of the 256 bytes only the digit and its zero may change; the zero is not counted in the
    // value's length.
    EXPECT_EQ(r.buffer.substr(2), std::string(254, '\xEE'));
}

// A supplied buffer too small for the digit and its zero is never written:
// the status gets storage of its own.
struct SmallBuffer {
    // Memory size and the length declared on entry are separate because the declared length
    // decides: digit and zero need 2 bytes, so 256 bytes declared as 1 are too small.
    size_t buffer_size;
    size_t initial_length;
};

class FrameSmallBuffer : public Frame, public ::testing::WithParamInterface<SmallBuffer> {};

TEST_P(FrameSmallBuffer, StatusIsAllocated)
{
    const SmallBuffer& c = GetParam();
    struct Call {
        const char* entry;
        std::vector<Arg> args;
        const char* status;
    };
    // Order matters: the first call writes small.gz, the second must leave it alone when its
    // source is missing, and the third decompresses it.
    const Call calls[] = {
        {"KVTDEFLATEFILE", {Arg(scratch(kSrc)), Arg(scratch("small.gz"))}, "0"},
        {"KVTDEFLATEFILE", {Arg(scratch("missing")), Arg(scratch("small.gz"))}, "1"},
        {"KVTINFLATEFILE", {Arg(scratch("small.gz")), Arg(scratch("small.out"))}, "0"},
        {"KVTDEFLATESTRING", {Arg("abc"), Arg("12")}, "2"},
        {"KVTINFLATESTRING", {Arg("not a member at all")}, "2"},
    };
    for (const Call& call : calls) {
        auto r = kovalt().call(call.entry, call.args, c.buffer_size, c.initial_length);
        EXPECT_EQ(r.rc, 0u) << call.entry;
        EXPECT_EQ(r.value, call.status) << call.entry;
        EXPECT_TRUE(r.allocated) << call.entry;
        EXPECT_EQ(r.buffer, std::string(c.buffer_size, '\xEE')) << call.entry;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameSmallBuffer,
                         ::testing::Values(SmallBuffer{256, 0}, SmallBuffer{256, 1},
                                           SmallBuffer{1, 1}, SmallBuffer{0, 0}));

}  // namespace
