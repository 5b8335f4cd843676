// Shared pieces of the file-function tests: a table row and its runner.
#pragma once

#include "row_names.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace kvttest {

using rexxtest::operator<<;

using rexxtest::Arg;
using rexxtest::scratch;

// One failure (or odd success) situation of a file function: files to set
// up, the arguments, the status expected and what must be left behind.
struct FileCase {
    const char* name;
    std::function<void()> setup;
    std::vector<Arg> args;
    const char* status;
    std::function<void()> check;
};

inline std::string case_name(const ::testing::TestParamInfo<FileCase>& info)
{
    return info.param.name;
}

// Calls `entry` with the case's arguments and checks the status, the result
// frame and that every descriptor the call opened was closed again.
inline void run_file_case(const char* entry, const FileCase& c)
{
    if (c.setup)
        c.setup();
    const int fds = rexxtest::open_fd_count();
    auto r = rexxtest::kovalt().call(entry, c.args);
    EXPECT_EQ(rexxtest::open_fd_count(), fds) << "descriptor left open";
    EXPECT_EQ(r.rc, 0u);
    EXPECT_FALSE(r.allocated);
    EXPECT_EQ(r.value, c.status);
    if (c.check)
        c.check();
}

inline std::string read(const std::string& name)
{
    bool ok = false;
    std::string bytes = rexxtest::read_file(scratch(name), &ok);
    EXPECT_TRUE(ok) << name;
    return bytes;
}

inline void write(const std::string& name, const std::string& bytes)
{
    ASSERT_TRUE(rexxtest::write_file(scratch(name), bytes)) << name;
}

inline void hard_link(const std::string& from, const std::string& to)
{
    ::unlink(scratch(to).c_str());
    ASSERT_EQ(::link(scratch(from).c_str(), scratch(to).c_str()), 0);
}

inline void remove(const std::string& name) { ::unlink(scratch(name).c_str()); }

inline std::string with_zero(const std::string& name) { return name + std::string(1, '\0') + "x"; }

}  // namespace kvttest
