// kvtDeflateFile: the bytes it writes at every level, and its failure table.

#include "failed_target.h"
#include "file_cases.h"
#include "gz_helpers.h"

#include <sys/stat.h>

using namespace kvttest;

namespace {

using rexxtest::operator<<;

// Spans several copy buffers, with line ends, 0x1A and zero bytes inside.
std::string test_data()
{
    // The 173000 bytes make five full blocks of 32768 and a sixth of 9160, so a short last read is
    // covered too.
    return rexxtest::sample_text(100000) + rexxtest::random_bytes(70000, 7) +
           rexxtest::sample_text(3000);
}

// Each row pairs a level argument with the zlib level whose output the member must show.
class DeflateFileLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DeflateFileLevels, WritesFixedHeaderZlibDeflateAndTrailer)
{
    const LevelCase& c = GetParam();
    const std::string data = test_data();
    write("level.in", data);
    std::vector<Arg> args{Arg(scratch("level.in")), Arg(scratch("level.gz"))};
    // The text "none" leaves the third argument out, so the function sees two arguments and never
    // calls file_level. A row with std::nullopt still pushes an argument, an omitted one, so
    // file_level runs and has to supply the default itself. Both rows expect level 6.
    if (!c.level || *c.level != "none")
        args.push_back(c.level);
    auto r = rexxtest::kovalt().call("KVTDEFLATEFILE", args);
    ASSERT_EQ(r.rc, 0u);
    ASSERT_EQ(r.value, "0");
    const std::string member = read("level.gz");
    EXPECT_EQ(member.substr(0, 10), kHeader);
    if (c.expected == 0) {
        // Stored blocks may be cut differently when the data come in pieces.
        bool ok = false;
        EXPECT_EQ(zlib_gunzip(member, &ok), data);
        EXPECT_TRUE(ok);
        // Stored blocks add their own headers to uncompressed data, so the member has to be longer
        // than the input.
        EXPECT_GT(member.size(), data.size());
        // Byte 10 is the first deflate byte after the ten header bytes. Its bit 0 marks the last
        // block and bits 1 and 2, the mask 0x06, hold the block type, where 0 means stored.
        EXPECT_EQ(member[10] & 0x06, 0) << "first block is not stored";
    } else {
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary strings; the
        // level is printed instead.
        EXPECT_TRUE(member == expected_member(data, c.expected)) << "level " << c.expected;
    }
}

// "12" expects level 1 here, whereas string_level, which kvtDeflateString uses, would read the
// same text as 12.
INSTANTIATE_TEST_SUITE_P(
    KvtDeflateFile, DeflateFileLevels,
    ::testing::Values(LevelCase{Arg("0"), 0}, LevelCase{Arg("1"), 1}, LevelCase{Arg("2"), 2},
                      LevelCase{Arg("3"), 3}, LevelCase{Arg("4"), 4}, LevelCase{Arg("5"), 5},
                      LevelCase{Arg("6"), 6}, LevelCase{Arg("7"), 7}, LevelCase{Arg("8"), 8},
                      LevelCase{Arg("9"), 9},
                      // only the first character counts
                      LevelCase{Arg("12"), 1}, LevelCase{Arg("09"), 0}, LevelCase{Arg("9x"), 9},
                      // absent level
                      LevelCase{Arg("none"), 6}, LevelCase{std::nullopt, 6}),
    rexxtest::RowName());

TEST(DeflateFileLayout, EmptyFileIsTheTwentyByteMember)
{
    write("empty.in", "");
    auto r = rexxtest::kovalt().call("KVTDEFLATEFILE",
                                     {Arg(scratch("empty.in")), Arg(scratch("empty.gz"))});
    EXPECT_EQ(r.value, "0");
    // Ten header bytes, two deflate bytes and eight trailer bytes make the twenty. 03 00 is a
    // final block with fixed codes that holds just the end-of-block mark, and both CRC-32 and
    // length are zero for no data. The explicit count 2 keeps the zero byte, at which a plain
    // literal would end.
    EXPECT_EQ(read("empty.gz"), kHeader + std::string("\x03\x00", 2) + std::string(8, '\0'));
}

TEST(DeflateFileLayout, TrailerHoldsCrcAndLength)
{
    const std::string data = rexxtest::sample_text(300);
    write("300.in", data);
    auto r = rexxtest::kovalt().call("KVTDEFLATEFILE",
                                     {Arg(scratch("300.in")), Arg(scratch("300.gz")), Arg("9")});
    EXPECT_EQ(r.value, "0");
    const std::string member = read("300.gz");
    // Ten header and eight trailer bytes are the least a member can have. Stopping here on a
    // shorter one keeps the subtractions below from wrapping around.
    ASSERT_GE(member.size(), 18u);
    // 300 is 0x012C, stored least significant byte first as 2C 01 00 00.
    EXPECT_EQ(member.substr(member.size() - 4), std::string("\x2C\x01\x00\x00", 4));
    EXPECT_EQ(member.substr(member.size() - 8, 4), le32_bytes(crc_of(data)));
}

TEST(DeflateFileLayout, ExistingTargetIsReplacedNotAppended)
{
    write("replace.in", "short");
    // The old target is far longer than the new member, so the comparison below fails if old bytes
    // remain behind it as well as if the member is appended.
    write("replace.gz", rexxtest::random_bytes(200000, 3));
    auto r = rexxtest::kovalt().call("KVTDEFLATEFILE",
                                     {Arg(scratch("replace.in")), Arg(scratch("replace.gz"))});
    EXPECT_EQ(r.value, "0");
    EXPECT_EQ(read("replace.gz"), expected_member("short", 6));
}

// The zero byte is added as a string of its own, since a literal converted to std::string ends at
// its first zero. With the line end and 0x1A, any text-mode translation or early end of file would
// change these 17 bytes.
const std::string kData = "plain data\r\n\x1A" + std::string(1, '\0') + "end";

void source() { write("src", kData); }
// Matters most where the target is the source under another name: emptying the target before
// noticing that would destroy the data.
void source_unchanged() { EXPECT_EQ(read("src"), kData); }

// A row gives the case name, a step that prepares the files, the arguments, the expected status
// digit and a check of what is left, or nullptr for no check. Rows reuse the names src, dst and
// dir, so a row that depends on a file being there or absent arranges that itself.
class DeflateFileOutcomes : public ::testing::TestWithParam<FileCase> {};

TEST_P(DeflateFileOutcomes, Status) { run_file_case("KVTDEFLATEFILE", GetParam()); }

// The digits are those of report(): 1 for the source, 2 for the target or its data, 4 for
// finishing. Writes to /dev/full fail for lack of space although opening it succeeds, so the
// amount of compressed data decides between 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    KvtDeflateFile, DeflateFileOutcomes,
    ::testing::Values(
        FileCase{"MissingSourceLeavesTargetUntouched",
                 [] { remove("src"); write("dst", "keep"); },
                 {Arg(scratch("src")), Arg(scratch("dst"))}, "1",
                 [] { EXPECT_EQ(read("dst"), "keep"); }},
        FileCase{"SourceNameWithZeroByteNamesNoFile",
                 [] { source(); remove("dst"); },
                 {Arg(with_zero(scratch("src"))), Arg(scratch("dst"))}, "1",
                 [] { EXPECT_FALSE(rexxtest::file_exists(scratch("dst"))); }},
        FileCase{"SourceIsADirectory",
                 [] { ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("dir")), Arg(scratch("dst"))}, "1", nullptr},
        // The source is read before the target name is looked at.
        FileCase{"UnreadableSourceBeforeATargetNameThatNamesNoFile",
                 [] { ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("dir")), Arg(with_zero(scratch("dst")))}, "1", nullptr},
        FileCase{"TargetInMissingDirectory", source,
                 {Arg(scratch("src")), Arg(scratch("no/such/dir/dst"))}, "2", source_unchanged},
        FileCase{"TargetNameWithZeroByteNamesNoFile",
                 [] { source(); remove("dst"); },
                 {Arg(scratch("src")), Arg(with_zero(scratch("dst")))}, "2",
                 [] { EXPECT_FALSE(rexxtest::file_exists(scratch("dst"))); }},
        FileCase{"TargetIsADirectory",
                 [] { source(); ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("src")), Arg(scratch("dir"))}, "2", nullptr},
        FileCase{"TargetIsTheSourceByName", source,
                 {Arg(scratch("src")), Arg(scratch("src"))}, "2", source_unchanged},
        FileCase{"TargetIsTheSourceThroughAnotherPath",
                 [] { source(); ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("src")), Arg(scratch("dir/../src"))}, "2", source_unchanged},
        FileCase{"TargetIsTheSourceThroughAHardLink",
                 [] { source(); hard_link("src", "link"); },
                 {Arg(scratch("src")), Arg(scratch("link"))}, "2", source_unchanged},
        // Everything fits the output buffer: the write fails while finishing.
        FileCase{"FinishingFailsOnFullDevice", source,
                 {Arg(scratch("src")), Arg("/dev/full")}, "4", nullptr},
        // Incompressible data fill the output buffer: a write of the copy fails.
        FileCase{"WritingDataFailsOnFullDevice",
                 [] { write("big", rexxtest::random_bytes(400000, 5)); },
                 {Arg(scratch("big")), Arg("/dev/full"), Arg("1")}, "2", nullptr}),
    case_name);

// A target that cannot be written in full ("2" while the data go out, "4"
// when the end fails) is removed when the call created or emptied it.
TEST(DeflateFileFailedTarget, IsRemoved)
{
    // The rows for /dev/full above check just the status; what becomes of the target after such
    // failures is tested here.
    rexxtest::expect_failed_targets_removed(rexxtest::kovalt(), "KVTDEFLATEFILE", {"2", "4"});
}

}  // namespace
