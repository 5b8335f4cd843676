// The shared file layer on Windows, called directly: binary mode, handles
// that no child process inherits, and identities that tell files apart by
// volume serial number and file index.
#include "file.h"
#include "file/system.h"
#include "test_files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using rexxgz::Descriptor;
using rexxgz::FileIdentity;
using rexxtest::scratch;

// The handle under `fd` is not inherited, and the descriptor is in binary
// mode (_setmode answers the mode it had).
void expect_binary_and_private(int fd)
{
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    EXPECT_EQ(_setmode(fd, _O_BINARY), _O_BINARY);
}

TEST(FileLayer, SourceIsBinaryAndNotInherited)
{
    const std::string text = std::string("a\r\nb\n\x1A" "c\0d", 9);
    ASSERT_TRUE(rexxtest::write_file(scratch("text"), text));
    Descriptor fd;
    FileIdentity identity;
    ASSERT_TRUE(rexxgz::open_source(scratch("text").c_str(), &fd, &identity));
    expect_binary_and_private(fd.get());
    EXPECT_TRUE(identity.regular);
    char buffer[64];
    EXPECT_EQ(rexxgz::read_some(fd.get(), buffer, sizeof buffer), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(std::string(buffer, text.size()), text);
}

TEST(FileLayer, TargetIsBinaryAndNotInherited)
{
    Descriptor fd;
    ASSERT_TRUE(rexxgz::open_target(scratch("written").c_str(), FileIdentity{}, &fd));
    expect_binary_and_private(fd.get());
    const std::string bytes = std::string("\n\r\n\x1A\0", 5);
    ASSERT_TRUE(rexxgz::write_all(fd.get(), bytes.data(), bytes.size()));
    ASSERT_TRUE(fd.close());
    EXPECT_EQ(rexxtest::read_file(scratch("written")), bytes);
}

TEST(FileLayer, IdentityNamesTheFileNotThePath)
{
    ASSERT_TRUE(rexxtest::write_file(scratch("one"), "1"));
    ASSERT_TRUE(rexxtest::write_file(scratch("two"), "1"));
    Descriptor a, b, c;
    FileIdentity one, one_again, two;
    ASSERT_TRUE(rexxgz::open_source(scratch("one").c_str(), &a, &one));
    ASSERT_TRUE(rexxgz::open_source(scratch("./ONE").c_str(), &b, &one_again));
    ASSERT_TRUE(rexxgz::open_source(scratch("two").c_str(), &c, &two));
    EXPECT_EQ(one.volume, one_again.volume);
    EXPECT_EQ(one.index, one_again.index);
    EXPECT_EQ(one.volume, two.volume);
    EXPECT_NE(one.index, two.index);
    // The target that is the source is refused and keeps its byte.
    Descriptor target;
    EXPECT_FALSE(rexxgz::open_target(scratch("one").c_str(), one, &target));
    EXPECT_EQ(rexxtest::read_file(scratch("one")), "1");
}

TEST(FileLayer, DevicesHaveNoIdentity)
{
    Descriptor fd;
    FileIdentity identity;
    identity.regular = true;
    ASSERT_TRUE(rexxgz::open_source("NUL", &fd, &identity));
    EXPECT_FALSE(identity.regular);
    Descriptor target;
    EXPECT_TRUE(rexxgz::open_target("NUL", identity, &target));
}

// A target that failed is removed only while its name still reaches the
// file the call made: not after another file took the name, and never a
// device.
TEST(FileLayer, RemoveTargetTakesOnlyTheFileTheCallMade)
{
    Descriptor fd;
    FileIdentity made;
    ASSERT_TRUE(rexxgz::open_target(scratch("made").c_str(), FileIdentity{}, &fd, &made));
    EXPECT_TRUE(made.regular);
    EXPECT_FALSE(rexxgz::finish_target(&fd, scratch("made").c_str(), made, true));
    EXPECT_FALSE(rexxtest::file_exists(scratch("made")));

    ASSERT_TRUE(rexxgz::open_target(scratch("taken").c_str(), FileIdentity{}, &fd, &made));
    ASSERT_TRUE(fd.close());
    ASSERT_TRUE(rexxtest::write_file(scratch("other"), "other"));
    ASSERT_TRUE(MoveFileExA(scratch("other").c_str(), scratch("taken").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    rexxgz::file_system::remove_made(scratch("taken").c_str(), made, &fd);
    EXPECT_EQ(rexxtest::read_file(scratch("taken")), "other");

    ASSERT_TRUE(rexxgz::open_target("NUL", FileIdentity{}, &fd, &made));
    EXPECT_FALSE(made.regular);
}

}  // namespace
