// The faults of the file side that Windows can give: a source or target
// that cannot be opened, a file another program holds without sharing it,
// damaged gzip data.  Each is reported on its side, "1" or "2", with no
// descriptor left open and a target that could not be opened left as it was.
#include "file_calls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using rexxtest::operator<<;

using namespace wintest;

const std::string kData = binary_data(50000);

// A file held open by another opener that shares it only as `share` says.
class Held {
public:
    Held(const std::string& name, DWORD access, DWORD share)
        : handle_(CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~Held()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

struct Fault {
    const char* what;
    // Prepares the scratch folder; source and target are scratch("src")
    // and scratch("dst") unless the names below say otherwise.  False when
    // this system cannot make the fault (wine run by root writes to
    // read-only files, as root does).
    std::function<bool(const FileFunction&)> setup;
    const char* source;
    const char* target;
    const char* status;  // the same for all four functions
    // Held open around the call: the file, its access and its sharing.
    const char* held_file = nullptr;
    DWORD held_access = 0;
    DWORD held_share = 0;
};

bool good_source(const FileFunction& f)
{
    return rexxtest::write_file(scratch("src"), source_bytes(f, kData));
}

bool existing_target(const FileFunction& f)
{
    return good_source(f) && rexxtest::write_file(scratch("dst"), "what the target held\r\n");
}

bool read_only_target(const FileFunction& f)
{
    if (!existing_target(f) || !SetFileAttributesA(scratch("dst").c_str(), FILE_ATTRIBUTE_READONLY))
        return false;
    const HANDLE probe = CreateFileA(scratch("dst").c_str(), GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(probe);
    return false;
}

const Fault kFaults[] = {
    {"missing source", [](const FileFunction&) {
         DeleteFileA(scratch("src").c_str());
         return true;
     }, "src", "dst", "1"},
    {"source is a folder", [](const FileFunction&) {
         CreateDirectoryA(scratch("dir").c_str(), nullptr);
         return true;
     }, "dir", "dst", "1"},
    {"source name not allowed", good_source, "bad|name", "dst", "1"},
    {"source held without sharing", good_source, "src", "dst", "1", "src",
     GENERIC_READ, 0},
    {"target is a folder", [](const FileFunction& f) {
         CreateDirectoryA(scratch("dir").c_str(), nullptr);
         return good_source(f);
     }, "src", "dir", "2"},
    {"target in a missing folder", good_source, "src", "no such folder/dst", "2"},
    {"target name not allowed", good_source, "src", "bad?name", "2"},
    {"read-only target", read_only_target, "src", "dst", "2"},
    {"target held without sharing", existing_target, "src", "dst", "2", "dst",
     GENERIC_READ, 0},
    {"target held, shared for reading only", existing_target, "src", "dst", "2", "dst",
     GENERIC_READ, FILE_SHARE_READ},
};

class Faults : public ::testing::TestWithParam<FileFunction> {};

TEST_P(Faults, AreReportedOnTheirSide)
{
    const FileFunction& f = GetParam();
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        SetFileAttributesA(scratch("dst").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(scratch("dst").c_str());
        if (!fault.setup(f)) {
            std::printf("cannot be made here: %s\n", fault.what);
            continue;
        }
        bool had_target = false;
        const std::string before = rexxtest::read_file(scratch("dst"), &had_target);
        std::unique_ptr<Held> held;
        if (fault.held_file) {
            held = std::make_unique<Held>(scratch(fault.held_file), fault.held_access,
                                          fault.held_share);
            ASSERT_TRUE(held->held());
        }
        const int fds = rexxtest::open_fd_count();
        EXPECT_EQ(run(f, scratch(fault.source), scratch(fault.target)), fault.status);
        EXPECT_EQ(rexxtest::open_fd_count(), fds);
        held.reset();
        bool has_target = false;
        const std::string after = rexxtest::read_file(scratch("dst"), &has_target);
        EXPECT_EQ(has_target, had_target);
        EXPECT_TRUE(after == before);
    }
    SetFileAttributesA(scratch("dst").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Other openers are not locked out: a source that another program holds,
// sharing it for reading and writing, is read as usual.
TEST_P(Faults, SharedSourceIsRead)
{
    const FileFunction& f = GetParam();
    good_source(f);
    Held held(scratch("src"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(run(f, scratch("src"), scratch("dst")), f.done);
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, Faults, ::testing::ValuesIn(kFileFunctions),
                         rexxtest::RowName());

// Damaged or cut-short gzip data are a fault of the source.
TEST(DamagedSource, IsAFaultOfTheSource)
{
    const std::string member = gzip_of(kData);
    std::string damaged = member;
    damaged[10] = '\x07';  // a reserved block type
    const std::string cases[] = {damaged, member.substr(0, member.size() / 2),
                                 member.substr(0, member.size() - 4)};
    for (const FileFunction& f : {kKvtInflateFile, kDetmwkFile}) {
        for (const std::string& bad : cases) {
            SCOPED_TRACE(std::string(f.entry) + " " + std::to_string(bad.size()));
            ASSERT_TRUE(rexxtest::write_file(scratch("bad.gz"), bad));
            const int fds = rexxtest::open_fd_count();
            EXPECT_EQ(run(f, scratch("bad.gz"), scratch("out")), "1");
            EXPECT_EQ(rexxtest::open_fd_count(), fds);
        }
    }
}

}  // namespace
