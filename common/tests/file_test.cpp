// The file layer's same-file rule, on identities made up from a real
// target's: the target is refused only when both its volume and its index
// are the source's, and only between regular files.  This needs no second
// file system, which only root (or a user namespace) can mount.
#include "file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rexxgz::Descriptor;
using rexxgz::FileIdentity;

TEST(FileLayer, TargetIsTheSourceOnlyByVolumeAndIndexBoth)
{
    const std::string path = rexxtest::scratch("target");
    ASSERT_TRUE(rexxtest::write_file(path, "keep"));
    FileIdentity real;
    {
        Descriptor fd;
        ASSERT_TRUE(rexxgz::open_source(path.c_str(), &fd, &real));
    }
    ASSERT_TRUE(real.regular);
    ASSERT_NE(real.volume, real.index) << "the swapped case below needs them to differ";
    struct Case {
        const char* name;
        FileIdentity source;
        bool refused;
    };
    const auto source = [&](bool regular, uint64_t volume, uint64_t index) {
        FileIdentity made = real;
        made.regular = regular;
        made.volume = volume;
        made.index = index;
        return made;
    };
    const Case cases[] = {
        {"the same file", source(true, real.volume, real.index), true},
        {"the same index on another volume", source(true, real.volume + 1, real.index), false},
        {"another index on the same volume", source(true, real.volume, real.index + 1), false},
        {"volume and index swapped", source(true, real.index, real.volume), false},
        {"a source that is no regular file", source(false, real.volume, real.index), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rexxtest::write_file(path, "keep"));
        Descriptor fd;
        EXPECT_EQ(rexxgz::open_target(path.c_str(), c.source, &fd), !c.refused) << c.name;
        EXPECT_EQ(rexxtest::read_file(path), c.refused ? "keep" : "") << c.name;
    }
}

}  // namespace
