// The Windows half of the round trips with gzip writers and readers that
// are not ours (interop.py is the Linux half).  interop.py writes, into the
// folder INTEROP_DIR names, names.txt (one data set a line), data-NAME.bin,
// python-NAME.gz (Python's gzip module), gzip-NAME.gz (the gzip command)
// and multi.gz with multi.bin (members of both, one after another).  These
// tests read each gzip file with all four reading functions, and write
// kvt-NAME.gz, tmwk-NAME.gz (the file functions) and kvts-NAME.gz,
// tmwks-NAME.gz (the members of the string functions) for interop.py to
// read.
#include "file_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace wintest;

std::string dir_file(const std::string& name)
{
    const char* dir = std::getenv("INTEROP_DIR");
    return std::string(dir ? dir : ".") + "\\" + name;
}

std::string must_read(const std::string& path)
{
    bool ok = false;
    std::string bytes = rexxtest::read_file(path, &ok);
    EXPECT_TRUE(ok) << path;
    return bytes;
}

std::vector<std::string> data_names()
{
    std::istringstream lines(must_read(dir_file("names.txt")));
    std::vector<std::string> names;
    for (std::string name; std::getline(lines, name);)
        if (!name.empty())
            names.push_back(name);
    return names;
}

class Interop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("INTEROP_DIR"))
            GTEST_SKIP() << "interop.py runs these, with INTEROP_DIR set";
        names_ = data_names();
        ASSERT_FALSE(names_.empty());
    }
    std::vector<std::string> names_;
};

// What one reading function makes of the gzip file `gz`.
std::string read_with(const FileFunction& f, const std::string& gz)
{
    const std::string out = dir_file("read.out");
    EXPECT_EQ(run(f, gz, out), f.done) << f.entry << " " << gz;
    return must_read(out);
}

std::string inflate_string(bool kovalt, const std::string& member)
{
    auto r = kovalt ? rexxtest::kovalt().call("KVTINFLATESTRING", {Arg(member)})
                    : rexxtest::tamwick().call("DETMWKSTRING",
                                               {Arg(std::to_string(member.size())), Arg(member)});
    EXPECT_EQ(r.rc, 0u);
    return r.value;
}

TEST_F(Interop, ReadsWhatPythonAndGzipWrote)
{
    for (const std::string& name : names_) {
        const std::string data = must_read(dir_file("data-" + name + ".bin"));
        for (const std::string writer : {"python-", "gzip-"}) {
            SCOPED_TRACE(writer + name);
            const std::string gz = dir_file(writer + name + ".gz");
            EXPECT_TRUE(read_with(kKvtInflateFile, gz) == data);
            EXPECT_TRUE(read_with(kDetmwkFile, gz) == data);
            const std::string member = must_read(gz);
            EXPECT_TRUE(inflate_string(true, member) == data);
            EXPECT_TRUE(inflate_string(false, member) == data);
        }
    }
    const std::string both = must_read(dir_file("multi.bin"));
    EXPECT_TRUE(read_with(kKvtInflateFile, dir_file("multi.gz")) == both);
    EXPECT_TRUE(read_with(kDetmwkFile, dir_file("multi.gz")) == both);
}

TEST_F(Interop, WritesWhatPythonAndGzipRead)
{
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        const std::string plain = dir_file("data-" + name + ".bin");
        const std::string data = must_read(plain);
        EXPECT_EQ(run(kKvtDeflateFile, plain, dir_file("kvt-" + name + ".gz")), "0");
        EXPECT_EQ(run(kTmwkFile, plain, dir_file("tmwk-" + name + ".gz")), "");

        auto kvt = rexxtest::kovalt().call("KVTDEFLATESTRING", {Arg(data), Arg("9")});
        ASSERT_EQ(kvt.rc, 0u);
        ASSERT_TRUE(rexxtest::write_file(dir_file("kvts-" + name + ".gz"), kvt.value));
        auto tmwk = rexxtest::tamwick().call("TMWKSTRING",
                                             {Arg(std::to_string(data.size())), Arg(data)});
        ASSERT_EQ(tmwk.rc, 0u);
        ASSERT_TRUE(rexxtest::write_file(dir_file("tmwks-" + name + ".gz"), tmwk.value));
    }
}

}  // namespace
