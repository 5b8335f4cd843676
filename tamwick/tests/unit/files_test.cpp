// TmwkFile and DetmwkFile: round trips checked with zlib's own reader, the
// statuses, the file-name rules, the order in which files are touched, and
// that every descriptor is closed on every path.
#include "failed_target.h"
#include "gzip_ref.h"
#include "late_damage.h"
#include "member_check.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <tuple>
#include <vector>

using rexxtest::Arg;
using rexxtest::file_exists;
using rexxtest::read_file;
using rexxtest::scratch;
using rexxtest::tamwick;
using rexxtest::write_file;

namespace {

using rexxtest::operator<<;

// Every test runs between two counts of open descriptors, so a call that leaves a file open fails
// the test that made it. The helpers must therefore close whatever they open. TearDown also runs
// after an ASSERT has ended the test body early, so the count must hold on that path too.
class Files : public testing::Test {
protected:
    void SetUp() override { fds_ = rexxtest::open_fd_count(); }
    void TearDown() override { EXPECT_EQ(rexxtest::open_fd_count(), fds_) << "descriptor left open"; }

    // The status text of a call that must be accepted.
    static std::string status(const char* entry, const std::string& source, const std::string& target)
    {
        // The returned text is the status: empty for success, "1" for a fault of the source, "2"
        // for one of the target. The return code is checked with EXPECT because ASSERT cannot be
        // used in a function that returns a value; a rejected call fails the test but still
        // returns to it.
        auto r = tamwick().call(entry, {Arg(source), Arg(target)});
        EXPECT_EQ(r.rc, 0u) << entry;
        return r.value;
    }
    // Data a file decompresses to through zlib's gzip reader; "!" on errors.
    static std::string zlib_read(const std::string& path)
    {
        // gzopen() does not look at the contents. A file that is not gzip is read through
        // unchanged, so equal data from this helper do not prove that the file is compressed.
        gzFile gz = gzopen(path.c_str(), "rb");
        if (!gz)
            return "!";
        std::string out;
        char buf[65536];
        int n;
        // gzread() gives 0 at the end of the data and a negative number on an error. Either one
        // ends the loop, and n keeps it for the test after closing.
        while ((n = gzread(gz, buf, sizeof buf)) > 0)
            out.append(buf, n);
        // A stream cut short may show up only here: gzclose() gives Z_BUF_ERROR when the last read
        // ended in the middle of a member. Its result counts as much as that of the reads.
        const int closed = gzclose(gz);
        return n < 0 || closed != Z_OK ? "!" : out;
    }
    // Each call overwrites the same scratch file and returns its contents as a string, so a later
    // call does not disturb an earlier result. The mode goes to gzopen() as it is; a digit in it
    // sets the compression level.
    static std::string zlib_gzip(const std::string& data, const char* mode = "wb")
    {
        const std::string path = scratch("zlib-written.gz");
        gzFile gz = gzopen(path.c_str(), mode);
        EXPECT_NE(gz, nullptr);
        EXPECT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), int(data.size()));
        // Closing writes the rest of the deflate stream and the trailer, so the file must not be
        // read back before this.
        EXPECT_EQ(gzclose(gz), Z_OK);
        return read_file(path);
    }

    // Descriptors open before the test body; the number itself does not matter, only that it is
    // the same afterwards.
    int fds_ = 0;
};

using rexxtest::ByteCount;
using rexxtest::MadeData;
using rexxtest::SizedData;

// Repetitive text shrinks and random bytes do not, so the packed file is tried both much smaller
// than its source and slightly larger.
const SizedData kKinds[] = {
    {"text", [](size_t n) { return rexxtest::sample_text(n); }},
    {"random", [](size_t n) { return rexxtest::random_bytes(n, 11); }},
};

// Files already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FilesRoundTrip : public Files, public testing::WithParamInterface<std::tuple<ByteCount, SizedData>> {};

// The packed file is judged by zlib before DetmwkFile reads it. A plain round trip would also pass
// if the two functions shared the same mistake.
TEST_P(FilesRoundTrip, EverySize)
{
    const auto& [size, kind] = GetParam();
    const size_t n = size.n;
    const std::string data = kind.make(n);
    const std::string plain = scratch("plain"), packed = scratch("plain.gz"), back = scratch("back");
    ASSERT_TRUE(write_file(plain, data));
    auto r = tamwick().call("TMWKFILE", {Arg(plain), Arg(packed)});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "");
    EXPECT_EQ(r.buffer[0], '\0');  // the empty string, terminated
    const std::string gz = read_file(packed);
    // An empty source gives the smallest file: a header of 10 bytes, an empty deflate stream of 2
    // and a trailer of 8, 20 in all.
    ASSERT_GE(gz.size(), 20u);
    // The two gzip identification bytes and method 8, deflate. They rule out a bare copy of the
    // source, which zlib's reader would also turn into the right data.
    EXPECT_EQ(gz.substr(0, 3), "\x1F\x8B\x08");
    EXPECT_EQ(zlib_read(packed), data) << n;
    // Byte for byte what zlib's gzip-file writer makes of the data.
    EXPECT_EQ(gz, zlib_gzip(data)) << n;
    EXPECT_EQ(status("DETMWKFILE", packed, back), "") << n;
    EXPECT_EQ(read_file(back), data) << n;
}

// The sizes lie on and beside the edges of the 4096-byte blocks: nothing, one byte, one block less
// or plus a byte, exactly two blocks, two blocks and 1808 bytes, and 256 full blocks.
INSTANTIATE_TEST_SUITE_P(Tamwick, FilesRoundTrip,
                         testing::Combine(testing::Values(ByteCount{0}, ByteCount{1}, ByteCount{4095},
                                                          ByteCount{4096}, ByteCount{4097},
                                                          ByteCount{8192}, ByteCount{10000},
                                                          ByteCount{1u << 20}),
                                          testing::ValuesIn(kKinds)),
                         rexxtest::RowName());

TEST_F(Files, FurtherArgumentsAreIgnored)
{
    ASSERT_TRUE(write_file(scratch("three"), "three arguments"));
    auto r = tamwick().call("TMWKFILE", {Arg(scratch("three")), Arg(scratch("three.gz")), Arg("x")});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "");
    // An omitted and an empty argument would be rejected as file names; in third and fourth place
    // they must not matter.
    r = tamwick().call("DETMWKFILE",
                       {Arg(scratch("three.gz")), Arg(scratch("three.out")), std::nullopt, Arg("")});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(read_file(scratch("three.out")), "three arguments");
}

// The file functions under their export names.
struct Entry {
    const char* name;
};

// Both functions take the source first and the target second, so one test body can serve either
// name.
const Entry kEntries[] = {{"TMWKFILE"}, {"DETMWKFILE"}};

// What zlib's gzip-file writer makes in a mode.
struct Mode {
    const char* name;
    const char* mode;
};

class FilesZlibMode : public Files, public testing::WithParamInterface<Mode> {};

TEST_P(FilesZlibMode, ReadsWhatZlibWrites)
{
    const char* mode = GetParam().mode;
    // 100000 bytes are 24 full blocks and 1696 bytes more, so the copy ends with a partial block
    // at each level.
    const std::string data = rexxtest::sample_text(100000);
    ASSERT_TRUE(write_file(scratch("z.gz"), zlib_gzip(data, mode)));
    EXPECT_EQ(status("DETMWKFILE", scratch("z.gz"), scratch("z.out")), "") << mode;
    EXPECT_EQ(read_file(scratch("z.out")), data) << mode;
}

INSTANTIATE_TEST_SUITE_P(DetmwkFile, FilesZlibMode,
                         testing::Values(Mode{"level 1", "wb1"}, Mode{"level 9", "wb9"},
                                         Mode{"default level", "wb"}),
                         rexxtest::RowName());

// A rejected name opens nothing and creates nothing, as source or target.
struct BadName {
    const char* name;
    // std::nullopt stands for an argument left out of the call, which is not the same as an empty
    // string.
    Arg arg;
};

struct Place {
    const char* name;
    bool source;
};

// Two functions, four names and two places give 16 rows.
class FilesUnusableName
    : public Files, public testing::WithParamInterface<std::tuple<Entry, BadName, Place>> {};

TEST_P(FilesUnusableName, IsRejected)
{
    const auto& [e, bad, place] = GetParam();
    const char* entry = e.name;
    ASSERT_TRUE(write_file(scratch("src"), "source"));
    const std::string ok = scratch("src");
    // The other name is always usable: an existing source, or a target that could be created. The
    // bad name is then the one reason for the rejection.
    const std::vector<Arg> args = place.source ? std::vector<Arg>{bad.arg, Arg(scratch("t1"))}
                                               : std::vector<Arg>{Arg(ok), bad.arg};
    auto r = tamwick().call(entry, args);
    // A bad name is an incorrect call: return code 40 and no result at all, unlike a file that
    // cannot be opened, which gives code 0 and a status text.
    EXPECT_EQ(r.rc, 40u) << entry;
    EXPECT_TRUE(r.untouched) << entry;
    EXPECT_FALSE(file_exists(scratch("t1")));
    // The bad name is relative, so a file named by its first three characters would appear in the
    // working folder, which is the scratch folder.
    EXPECT_FALSE(file_exists(scratch("cut")));  // not the name cut at the zero byte
}

// The names with a zero byte are built with an explicit length; from a plain literal, std::string
// would stop at the zero and the rows would test "cut" and the empty name instead.
INSTANTIATE_TEST_SUITE_P(
    Tamwick, FilesUnusableName,
    testing::Combine(testing::ValuesIn(kEntries),
                     testing::Values(BadName{"omitted", std::nullopt}, BadName{"empty", Arg("")},
                                     BadName{"zero byte inside", Arg(std::string("cut\0x", 5))},
                                     BadName{"zero byte alone", Arg(std::string("\0", 1))}),
                     testing::Values(Place{"as source", true}, Place{"as target", false})),
    rexxtest::RowName());

// Names of any length the system takes are used; one it refuses (a part
// longer than NAME_MAX) is a file that cannot be opened, not an incorrect call.
TEST_F(Files, NamesOfAnyLengthTheSystemTakes)
{
    std::string folder = "d";  // relative to the working folder, the scratch folder
    // A folder left by an earlier run is welcome. errno is looked at only when mkdir() has failed,
    // since success does not reset it.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST, true);
    // Adds three parts of 200 characters, of m, n and o. With the slashes the folder name grows
    // from 1 to 1 + 3 * 201 = 604 characters, each part staying below the usual NAME_MAX of 255.
    for (int i = 0; i < 3; ++i) {
        folder += "/" + std::string(200, static_cast<char>('m' + i));
        ASSERT_EQ(::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST, true);
    }
    // 604 + 1 + 250 = 855 characters in all, which the check below holds above 850.
    const std::string plain = folder + "/" + std::string(250, 'p');
    // Three characters make way for ".gz", so the last part stays at 250. The ".out" added further
    // down brings it to 254, still within 255.
    const std::string packed = plain.substr(0, plain.size() - 3) + ".gz";
    ASSERT_GT(plain.size(), 850u);
    const std::string data = rexxtest::word_text(20000, 3);
    ASSERT_TRUE(write_file(plain, data));
    EXPECT_EQ(status("TMWKFILE", plain, packed), "");
    EXPECT_EQ(zlib_read(packed), data);
    EXPECT_EQ(status("DETMWKFILE", packed, plain + ".out"), "");
    EXPECT_EQ(read_file(plain + ".out"), data);

    // A single part of 300 characters is over NAME_MAX, so the system refuses it wherever it is
    // used; the status then tells on which side it stood.
    const std::string too_long = scratch(std::string(300, 'q'));
    EXPECT_EQ(status("TMWKFILE", too_long, scratch("t2")), "1");
    EXPECT_EQ(status("TMWKFILE", plain, too_long), "2");
    EXPECT_EQ(status("DETMWKFILE", too_long, scratch("t2")), "1");
    EXPECT_EQ(status("DETMWKFILE", packed, too_long), "2");
    // The source is opened before the target, so a source that fails leaves no new file behind.
    EXPECT_FALSE(file_exists(scratch("t2")));
}

struct Unusable {
    const char* name;
    const char* file;
};

class FilesUnusableSource
    : public Files, public testing::WithParamInterface<std::tuple<Entry, Unusable>> {};

// The order of work is what counts here: the target may be created or emptied only once the source
// is known to be usable. One call has an existing target to lose, the other a target that must not
// appear.
TEST_P(FilesUnusableSource, LeavesTheTargetAlone)
{
    const auto& [e, unusable] = GetParam();
    const char* entry = e.name;
    // On POSIX systems open() for reading succeeds on a folder, so refusing this source takes more
    // than a successful open.
    ASSERT_EQ(::mkdir(scratch("a-folder").c_str(), 0777) == 0 || errno == EEXIST, true);
    const std::string source = scratch(unusable.file);
    ASSERT_TRUE(write_file(scratch("precious"), "keep me"));
    EXPECT_EQ(status(entry, source, scratch("precious")), "1") << entry << " " << source;
    EXPECT_EQ(read_file(scratch("precious")), "keep me") << entry;
    EXPECT_EQ(status(entry, source, scratch("never-made")), "1");
    EXPECT_FALSE(file_exists(scratch("never-made"))) << entry;
}

INSTANTIATE_TEST_SUITE_P(Tamwick, FilesUnusableSource,
                         testing::Combine(testing::ValuesIn(kEntries),
                                          testing::Values(Unusable{"missing", "missing"},
                                                          Unusable{"a folder", "a-folder"})),
                         rexxtest::RowName());

TEST_F(Files, TargetThatCannotBeCreatedIsStatusTwo)
{
    ASSERT_TRUE(write_file(scratch("s"), "data"));
    ASSERT_TRUE(write_file(scratch("s.gz"), zlib_gzip("data")));
    EXPECT_EQ(status("TMWKFILE", scratch("s"), scratch("no/such/dir/t.gz")), "2");
    EXPECT_EQ(status("DETMWKFILE", scratch("s.gz"), scratch("no/such/dir/t")), "2");
    // The missing folders on the way to the target are not made either.
    EXPECT_FALSE(file_exists(scratch("no")));
}

// /dev/full can be opened, but writing to it fails for want of space. Status 2 thus covers failed
// writes as well as a target that cannot be opened.
TEST_F(Files, FullDiskIsStatusTwo)
{
    // Random bytes do not shrink, so the packed form is also near 100000 bytes and has to be
    // written in the course of the copying, while the one-byte source leaves little to write
    // before the end.
    const std::string data = rexxtest::random_bytes(100000, 4);
    ASSERT_TRUE(write_file(scratch("big"), data));
    ASSERT_TRUE(write_file(scratch("big.gz"), zlib_gzip(data)));
    ASSERT_TRUE(write_file(scratch("small"), "x"));
    ASSERT_TRUE(write_file(scratch("small.gz"), zlib_gzip("x")));
    EXPECT_EQ(status("TMWKFILE", scratch("big"), "/dev/full"), "2");
    EXPECT_EQ(status("TMWKFILE", scratch("small"), "/dev/full"), "2");  // fails when finishing
    EXPECT_EQ(status("DETMWKFILE", scratch("big.gz"), "/dev/full"), "2");
    EXPECT_EQ(status("DETMWKFILE", scratch("small.gz"), "/dev/full"), "2");
    // A device target is written as it is, not emptied.
    EXPECT_EQ(status("DETMWKFILE", scratch("big.gz"), "/dev/null"), "");
}

// A target that cannot be written in full is removed when the call created
// or emptied it.
TEST_F(Files, FailedTargetIsRemoved)
{
    rexxtest::expect_failed_targets_removed(tamwick(), "TMWKFILE", {"2"});
}

// The source's own file as the target, by its name, a hard link or a path
// round a folder (names in the scratch folder).
struct SameFile {
    const char* name;
    const char* entry;
    const char* source;
    const char* target;
};

const SameFile kSameFiles[] = {
    {"TmwkFile by name", "TMWKFILE", "self", "self"},
    {"TmwkFile through a hard link", "TMWKFILE", "self", "self-link"},
    {"TmwkFile round a folder", "TMWKFILE", "self", "sub/../self"},
    {"DetmwkFile by name", "DETMWKFILE", "self.gz", "self.gz"},
    {"DetmwkFile through a hard link", "DETMWKFILE", "self.gz", "self-link.gz"},
    {"DetmwkFile round a folder", "DETMWKFILE", "self.gz", "sub/../self.gz"},
};

class FilesSameFile : public Files, public testing::WithParamInterface<SameFile> {};

// The three ways of naming the file show that files are compared by identity, not by name: a hard
// link has another name for the same file, and the path round a folder is another spelling. The
// comparison has to come before the target is emptied, or the source would be lost.
TEST_P(FilesSameFile, AsTargetIsRefusedUntouched)
{
    const SameFile& c = GetParam();
    const std::string data = rexxtest::sample_text(50000);
    // The folder must exist, or "sub/../self" would not resolve and status 2 would come from a
    // failed open instead.
    ASSERT_EQ(::mkdir(scratch("sub").c_str(), 0777) == 0 || errno == EEXIST, true);
    const std::string plain = scratch("self"), packed = scratch("self.gz");
    ASSERT_TRUE(write_file(plain, data));
    ASSERT_TRUE(write_file(packed, zlib_gzip(data)));
    ::unlink(scratch("self-link").c_str());
    ::unlink(scratch("self-link.gz").c_str());
    // link() fails when the new name exists, so the links of earlier rows are removed first and
    // made again for the files just written.
    ASSERT_EQ(::link(plain.c_str(), scratch("self-link").c_str()), 0);
    ASSERT_EQ(::link(packed.c_str(), scratch("self-link.gz").c_str()), 0);
    const std::string source = scratch(c.source), target = scratch(c.target);
    const std::string kept = read_file(source);
    // The refusal counts as a fault of the target, though the source is the same file.
    EXPECT_EQ(status(c.entry, source, target), "2") << c.entry << " " << target;
    EXPECT_EQ(read_file(source), kept) << c.entry << " " << target;
}

INSTANTIATE_TEST_SUITE_P(Tamwick, FilesSameFile, testing::ValuesIn(kSameFiles), rexxtest::RowName());

// A damaged or cut-short source: the target holds exactly the full blocks
// of 4096 bytes that zlib decodes before it finds the fault (all but the
// block in which it finds it), byte for byte as zlib decodes them; where
// not one block comes before the fault, an existing target is left as it
// was.  The data do not compress to nothing, so a changed byte is found only
// blocks later.
const MadeData kDamagedTexts[] = {
    {"12800 bytes", [] { return rexxtest::word_text(12800, 1); }},
    {"1 MiB", [] { return rexxtest::word_text(1 << 20, 2); }},
};

// A byte changed at, or the file cut at, a place in a file of n bytes.
struct Damage {
    const char* name;
    bool cut;
    // The place is worked out from the size of the gzip file, which is known only after
    // compressing. It is the index of the changed byte, or the length that is left after a cut.
    size_t (*at)(size_t n);
};

// zlib's writer makes a 10-byte header, so bytes 12 and 40 lie in the deflate data. The trailer is
// the last 8 bytes, CRC then length: 9 from the end is the last deflate byte, 3 from the end lies
// in the length, and a cut of 4 takes the length away whole. A cut at 10 leaves just the header.
const Damage kDamages[] = {
    {"byte 12 changed", false, [](size_t) { return size_t{12}; }},
    {"byte 40 changed", false, [](size_t) { return size_t{40}; }},
    {"a third in changed", false, [](size_t n) { return n / 3; }},
    {"halfway changed", false, [](size_t n) { return n / 2; }},
    {"40 from the end changed", false, [](size_t n) { return n - 40; }},
    {"9 from the end changed", false, [](size_t n) { return n - 9; }},
    {"3 from the end changed", false, [](size_t n) { return n - 3; }},
    {"cut at 2", true, [](size_t) { return size_t{2}; }},
    {"cut at 10", true, [](size_t) { return size_t{10}; }},
    {"cut at 15", true, [](size_t) { return size_t{15}; }},
    {"cut at 100", true, [](size_t) { return size_t{100}; }},
    {"cut halfway", true, [](size_t n) { return n / 2; }},
    {"cut 4 from the end", true, [](size_t n) { return n - 4; }},
};

class FilesDamaged : public Files, public testing::WithParamInterface<std::tuple<MadeData, Damage>> {};

// The expected target is worked out from what zlib itself decodes of the same damaged bytes, so no
// row needs a number of its own.
TEST_P(FilesDamaged, KeepsEveryBlockBeforeTheFault)
{
    constexpr size_t kBlock = 4096;
    const auto& [text, damage] = GetParam();
    const std::string good = zlib_gzip(text.make());
    const size_t at = damage.at(good.size());
    std::string bytes = good.substr(0, damage.cut ? at : good.size());
    // Exclusive-or with a value other than zero changes the byte whatever it was, so the damage is
    // real in every such row.
    if (!damage.cut)
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    const std::string what = std::string(text.name) + ", " + damage.name + " (" +
                             std::to_string(at) + ")";
    std::string decoded;
    // 16 added to the window bits makes zlib expect a gzip header and trailer. Its decoding must
    // fail, or the row would test no damage; the bytes it gave before failing stay in decoded.
    ASSERT_FALSE(reftest::inflate_with(bytes, 16 + MAX_WBITS, &decoded)) << what;
    ASSERT_TRUE(write_file(scratch("bad.gz"), bytes));
    ASSERT_TRUE(write_file(scratch("bad.out"), "keep me"));
    EXPECT_EQ(status("DETMWKFILE", scratch("bad.gz"), scratch("bad.out")), "1") << what;
    // Integer division drops the partial block. If all 12800 bytes come out before the fault is
    // found, 12800 / 4096 is 3, and 12288 bytes are expected; the last 512 are not.
    const size_t blocks = decoded.size() / kBlock * kBlock;
    // Without one full block the target is not even emptied, so its old text must still be there.
    const std::string want = blocks == 0 ? "keep me" : decoded.substr(0, blocks);
    const std::string out = read_file(scratch("bad.out"));
    // Comparing inside EXPECT_TRUE keeps a failure readable: the message gives sizes, where
    // EXPECT_EQ would print up to a megabyte of text.
    EXPECT_TRUE(out == want) << what << ": " << out.size() << " bytes kept, " << blocks
                             << " expected of " << decoded.size();
}

INSTANTIATE_TEST_SUITE_P(DetmwkFile, FilesDamaged,
                         testing::Combine(testing::ValuesIn(kDamagedTexts),
                                          testing::ValuesIn(kDamages)),
                         rexxtest::RowName());

// After the last member, zero bytes are padding and anything else damage;
// what came before is kept in either case.
struct Tail {
    const char* name;
    // Gets the packed forms of the two short texts and of the large one, and puts the source file
    // together from them.
    std::string (*bytes)(const std::string& first, const std::string& second,
                         const std::string& large);
    const char* status;
    // Gets the large text unpacked and returns what the target must hold.
    std::string (*kept)(const std::string& large);
};

// Made on first use and then shared by the rows. 300000 bytes are 73 full blocks and 992 bytes
// more, so the large member ends within a block.
const std::string& large_text()
{
    static const std::string text = rexxtest::word_text(300000, 4);
    return text;
}

// Longer than one block of 4096, so padding that fills a whole block and runs into the next is
// covered too.
const std::string kZeros(5000, '\0');

// Reading stops at the first byte that is neither padding nor a new member, and a good member
// after junk is not looked for. Zeros do not end the check: a single "J" after 5000 of them is
// still damage. A lone 1F or five bytes of a header begin like a member but are not one.
const Tail kTails[] = {
    {"MemberJunkMember", [](auto& a, auto& b, auto&) { return a + "JUNK" + b; }, "1",
     [](auto&) { return std::string("first\n"); }},
    {"MemberJunkTheSameMember", [](auto& a, auto&, auto&) { return a + "JUNK" + a; }, "1",
     [](auto&) { return std::string("first\n"); }},
    {"TwoMembersJunk", [](auto& a, auto& b, auto&) { return a + b + "JUNK"; }, "1",
     [](auto&) { return std::string("first\nsecond\n"); }},
    {"MemberOneByte1F", [](auto& a, auto&, auto&) { return a + "\x1F"; }, "1",
     [](auto&) { return std::string("first\n"); }},
    {"MemberAHeaderCutShort", [](auto& a, auto&, auto&) { return a + a.substr(0, 5); }, "1",
     [](auto&) { return std::string("first\n"); }},
    {"LargeMemberJunk", [](auto&, auto&, auto& g) { return g + "JUNK"; }, "1",
     [](auto& big) { return big; }},
    {"LargeMemberZerosJunk", [](auto&, auto&, auto& g) { return g + kZeros + "J"; }, "1",
     [](auto& big) { return big; }},
    {"MemberOneZeroByte", [](auto& a, auto&, auto&) { return a + std::string(1, '\0'); }, "",
     [](auto&) { return std::string("first\n"); }},
    {"TwoMembersZeros", [](auto& a, auto& b, auto&) { return a + b + kZeros; }, "",
     [](auto&) { return std::string("first\nsecond\n"); }},
    {"LargeMemberZeros", [](auto&, auto&, auto& g) { return g + kZeros; }, "",
     [](auto& big) { return big; }},
    {"LargeMemberTwice", [](auto&, auto&, auto& g) { return g + g; }, "",
     [](auto& big) { return big + big; }},
};

class FilesTail : public Files, public testing::WithParamInterface<Tail> {};

TEST_P(FilesTail, BytesAfterTheLastMember)
{
    const Tail& c = GetParam();
    const std::string a = zlib_gzip("first\n"), b = zlib_gzip("second\n");
    const std::string g = zlib_gzip(large_text());
    ASSERT_TRUE(write_file(scratch("tail.gz"), c.bytes(a, b, g)));
    EXPECT_EQ(status("DETMWKFILE", scratch("tail.gz"), scratch("tail.out")), c.status);
    // The data of a complete member are kept to the last byte, even the partial block of 992 bytes
    // that ends the large text. This differs from a fault inside a member, where the block being
    // filled is dropped.
    EXPECT_EQ(read_file(scratch("tail.out")), c.kept(large_text()));
}

INSTANTIATE_TEST_SUITE_P(DetmwkFile, FilesTail, testing::ValuesIn(kTails), rexxtest::RowName());

// A fault met after many blocks have been copied is still reported.
class FilesLateFault : public Files, public testing::WithParamInterface<reftest::LateFault> {};

// Only the status is checked here; what the target keeps after a fault is the matter of
// FilesDamaged.
TEST_P(FilesLateFault, AfterManyBlocksIsStatusOne)
{
    const reftest::LateFault& f = GetParam();
    reftest::expect_late_fault(f);
    ASSERT_TRUE(write_file(scratch("late.gz"), f.gzip));
    EXPECT_EQ(status("DETMWKFILE", scratch("late.gz"), scratch("late.out")), "1") << f.name;
}

INSTANTIATE_TEST_SUITE_P(DetmwkFile, FilesLateFault, testing::ValuesIn(reftest::late_faults()),
                         rexxtest::RowName());

TEST_F(Files, PlainSourceIsCopiedAsZlibReadsIt)
{
    // zlib's reader passes data that are not gzip through unchanged.
    const std::string data = rexxtest::sample_text(9000);
    // 9000 bytes are two full blocks and 808 bytes. Such data are accepted at the start of a file,
    // while the same kind of bytes after a member count as damage.
    ASSERT_TRUE(write_file(scratch("not-gzip"), data));
    EXPECT_EQ(status("DETMWKFILE", scratch("not-gzip"), scratch("copied")), "");
    EXPECT_EQ(read_file(scratch("copied")), data);
}

TEST_F(Files, ExistingTargetIsReplaced)
{
    // The old target is far longer than the new member, so bytes would be left over if it were not
    // emptied first.
    ASSERT_TRUE(write_file(scratch("old"), std::string(100000, 'o')));
    ASSERT_TRUE(write_file(scratch("new"), "new"));
    EXPECT_EQ(status("TMWKFILE", scratch("new"), scratch("old")), "");
    EXPECT_EQ(zlib_read(scratch("old")), "new");
    // This call would notice such leftovers: zlib's reader ignores junk after a member, but
    // DetmwkFile answers it with status 1.
    EXPECT_EQ(status("DETMWKFILE", scratch("old"), scratch("new")), "");
    EXPECT_EQ(read_file(scratch("new")), "new");
}

// A status goes into new storage when the supplied buffer cannot hold it.
class FilesStatusBuffer : public Files, public testing::WithParamInterface<ByteCount> {};

// The missing source gives the one-character status "1". With its terminating zero it takes two
// bytes, so buffers of 0 and 1 bytes call for new storage and those of 2 and 256 do not.
TEST_P(FilesStatusBuffer, HoldsTheStatusOrNewStorageDoes)
{
    const size_t buffer = GetParam().n;
    auto r = tamwick().call("TMWKFILE", {Arg(scratch("missing")), Arg(scratch("t"))}, buffer,
                            buffer);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.value, "1") << buffer;
    EXPECT_EQ(r.allocated, buffer < 2) << buffer;
}

INSTANTIATE_TEST_SUITE_P(Tamwick, FilesStatusBuffer,
                         testing::Values(ByteCount{0}, ByteCount{1}, ByteCount{2}, ByteCount{256}),
                         rexxtest::RowName());

}  // namespace
