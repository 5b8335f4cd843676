// The packages loaded where no interpreter is: neither regina.dll nor
// rexxapi.dll is in the process.  No result storage can be had, which is
// want of memory; registration does nothing; the file functions, which
// need no storage when the supplied buffer holds their status, work.
#include "file_calls.h"
#include "want_of_memory.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using namespace wintest;

class NoInterpreter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleA("regina.dll"), nullptr);
        ASSERT_EQ(GetModuleHandleA("rexxapi.dll"), nullptr);
        ASSERT_TRUE(rexxtest::kovalt().loaded());
        ASSERT_TRUE(rexxtest::tamwick().loaded());
    }
};

TEST_F(NoInterpreter, StringFunctionsLackStorage) { expect_want_of_memory(); }

TEST_F(NoInterpreter, RegistrationDoesNothingAndSucceeds)
{
    for (const char* entry : {"KVTLOADFUNCS", "KVTUNLOADFUNCS"}) {
        auto r = rexxtest::kovalt().call(entry, {});
        EXPECT_EQ(r.rc, 0u) << entry;
        EXPECT_EQ(r.value, "") << entry;
    }
    for (const char* entry : {"TMWKLOADFUNCS", "TMWKUNLOADFUNCS"}) {
        auto r = rexxtest::tamwick().call(entry, {});
        EXPECT_EQ(r.rc, 0u) << entry;
        EXPECT_EQ(r.value, "") << entry;
    }
}

TEST_F(NoInterpreter, FileFunctionsWork)
{
    const std::string data = binary_data(10000);
    ASSERT_TRUE(rexxtest::write_file(scratch("plain"), data));
    for (const auto& [compress, decompress] : {std::pair{kKvtDeflateFile, kKvtInflateFile},
                                               std::pair{kTmwkFile, kDetmwkFile}}) {
        SCOPED_TRACE(compress.entry);
        EXPECT_EQ(run(compress, scratch("plain"), scratch("packed")), compress.done);
        EXPECT_EQ(run(decompress, scratch("packed"), scratch("back")), decompress.done);
        EXPECT_TRUE(rexxtest::read_file(scratch("back")) == data);
    }
    // A status that the supplied buffer cannot hold needs storage.
    auto r = rexxtest::kovalt().call("KVTDEFLATEFILE", {Arg(scratch("plain")), Arg(scratch("packed"))},
                                     0, 0);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "");
    EXPECT_TRUE(reftest::gunzip(rexxtest::read_file(scratch("packed"))) == data);
}

}  // namespace
