// kvtInflateFile: round trips with kvtDeflateFile, what it accepts through
// the gzip-file reader, and its failure table.

#include "file_cases.h"
#include "gz_helpers.h"
#include "late_damage.h"
#include "row_names.h"

#include <sys/stat.h>

#include <tuple>

#include "gzip_ref.h"

using namespace kvttest;

namespace {

using rexxtest::operator<<;

// Exercises KVTINFLATEFILE on real files in the scratch folder: round trips with KVTDEFLATEFILE,
// damaged members, and tables of accepted and failing calls. The two helpers return the status
// text, where "0" is success, "1" a source that cannot be read or decoded and "2" a target that
// cannot be used. In the tables a row's setup writes src.gz and removes or fills dst,
// run_file_case makes the call, and the row's check reads what is left. File names are reused
// between tests, so each test must prepare its own files first.
std::string deflate_file(const std::string& in, const std::string& out, const char* level)
{
    return rexxtest::kovalt()
        .call("KVTDEFLATEFILE", {Arg(scratch(in)), Arg(scratch(out)), Arg(level)})
        .value;
}

// The return code is not passed on, but a rejected call has an empty result and so fails a
// comparison with "0" or "1".
std::string inflate_file(const std::string& in, const std::string& out)
{
    return rexxtest::kovalt().call("KVTINFLATEFILE", {Arg(scratch(in)), Arg(scratch(out))}).value;
}

// A byte changed at several points of a member of varied text: the target
// holds exactly the full blocks of 32768 bytes that zlib decodes before the
// fault, byte for byte as zlib decodes them; where that is not one block,
// the target is left as it was.  The place, in a member of n bytes:
struct Place {
    const char* name;
    // The position is a function of the member's size because that size is known only once the
    // data have been compressed in the test.
    size_t (*at)(size_t n);
};

// Byte 20 lies behind the 10-byte header, near the start of the deflate data. Six from the end
// lies in the CRC-32, which takes up the bytes from n - 8 to n - 5, so there the data decode in
// full and the fault appears only at the final check.
const Place kPlaces[] = {
    {"byte 20", [](size_t) { return size_t{20}; }},
    {"a quarter in", [](size_t n) { return n / 4; }},
    {"halfway", [](size_t n) { return n / 2; }},
    {"100 from the end", [](size_t n) { return n - 100; }},
    {"6 from the end", [](size_t n) { return n - 6; }},
};

class InflateFileSalvage : public ::testing::TestWithParam<Place> {};

TEST_P(InflateFileSalvage, KeepsEveryBlockBeforeTheFault)
{
    constexpr size_t kBlock = 32768;
    const std::string data = rexxtest::word_text(1 << 20, 7);
    const std::string good = zlib_gzip(data);
    const size_t at = GetParam().at(good.size());
    std::string bad = good;
    // Exclusive or with a nonzero mask is certain to change the byte, which storing a fixed value
    // would not be.
    bad[at] = static_cast<char>(bad[at] ^ 0x55);
    std::string decoded;
    // This proves that zlib refuses the damaged member too, and it fills decoded with the bytes
    // that serve as the reference below.
    ASSERT_FALSE(reftest::inflate_with(bad, 16 + MAX_WBITS, &decoded)) << at;
    write("bad.gz", bad);
    // The old content tells a target that was left alone from one that was emptied.
    write("bad.out", "keep");
    ASSERT_EQ(inflate_file("bad.gz", "bad.out"), "1") << at;
    // Integer division drops the partial block: 100000 decoded bytes give 3 blocks or 98304 bytes,
    // and 20000 give 0, in which case the old content is expected.
    const size_t blocks = decoded.size() / kBlock * kBlock;
    const std::string want = blocks == 0 ? "keep" : decoded.substr(0, blocks);
    const std::string out = read("bad.out");
    // The sizes are printed instead of the contents, which may run to a megabyte.
    EXPECT_TRUE(out == want) << at << ": " << out.size() << " bytes kept, " << blocks
                             << " expected of " << decoded.size();
}

INSTANTIATE_TEST_SUITE_P(KvtInflateFile, InflateFileSalvage, ::testing::ValuesIn(kPlaces),
                         rexxtest::RowName());

using rexxtest::ByteCount;

class InflateFileRoundTrip : public ::testing::TestWithParam<std::tuple<ByteCount, Level>> {};

TEST_P(InflateFileRoundTrip, EveryLevelAndSizesAroundTheCopyBuffer)
{
    const auto& [count, at] = GetParam();
    const size_t size = count.n;
    const char level = static_cast<char>('0' + at.level);
    // Half text and half random bytes, with the odd byte going to the random half: size 1 gives no
    // text and one random byte.
    const std::string data =
        rexxtest::sample_text(size / 2) + rexxtest::random_bytes(size - size / 2, 11);
    write("rt.in", data);
    // The argument is built from a C string, so the single digit needs a terminating zero. One
    // digit is enough for levels 0 to 9.
    const char text[2] = {level, '\0'};
    ASSERT_EQ(deflate_file("rt.in", "rt.gz", text), "0");
    ASSERT_EQ(inflate_file("rt.gz", "rt.out"), "0");
    EXPECT_TRUE(read("rt.out") == data) << "size " << size << " level " << level;
}

// The middle sizes are one less than a block of 32768 bytes, exactly one, and one more. 250000
// bytes make 7 full blocks and a rest of 20624, and size 0 must still produce an empty target.
INSTANTIATE_TEST_SUITE_P(KvtInflateFile, InflateFileRoundTrip,
                         ::testing::Combine(::testing::Values(ByteCount{0}, ByteCount{1},
                                                              ByteCount{32767}, ByteCount{32768},
                                                              ByteCount{32769}, ByteCount{250000}),
                                            ::testing::ValuesIn(every_level())),
                         rexxtest::RowName());

// A fault met after many blocks have been written out is still reported.
class InflateFileLateFault : public ::testing::TestWithParam<reftest::LateFault> {};

TEST_P(InflateFileLateFault, IsStatusOne)
{
    const reftest::LateFault& f = GetParam();
    // The reference check on the case itself comes first, before the entry is judged by it.
    reftest::expect_late_fault(f);
    write("late.gz", f.gzip);
    EXPECT_EQ(inflate_file("late.gz", "late.out"), "1") << f.name;
}

INSTANTIATE_TEST_SUITE_P(KvtInflateFile, InflateFileLateFault, ::testing::ValuesIn(reftest::late_faults()),
                         rexxtest::RowName());

// 150000 bytes are four full blocks and a rest of 18928, so a fault late in the member comes after
// data could already be written. kMember is computed from this string and must stay defined after
// it.
const std::string kData = rexxtest::sample_text(150000);
const std::string kMember = zlib_gzip(kData);

// kMember with the byte at `at` set to `value`.
std::string patched(size_t at, char value)
{
    // The change is made on a copy, as the other rows rely on kMember being intact.
    std::string m = kMember;
    m[at] = value;
    return m;
}

// Used as the check of a row, after the call has returned. A target that is missing fails too,
// inside read().
void target_holds(const std::string& want)
{
    EXPECT_TRUE(read("dst") == want) << "target differs";
}

// The part written before a cut must be a true prefix of the data.
void target_is_prefix()
{
    const std::string got = read("dst");
    // An empty target passes both checks, since how much is kept depends on where the cut falls; a
    // complete one does not.
    EXPECT_LT(got.size(), kData.size());
    EXPECT_TRUE(kData.compare(0, got.size(), got) == 0);
}

// Goes with gz_source_over_target, which puts "keep" into the target beforehand.
void target_kept() { target_holds("keep"); }

// Removing dst makes sure that whatever is found there later was written by this call and not by
// an earlier row.
void gz_source(const std::string& bytes) { write("src.gz", bytes); remove("dst"); }

// A source that fails before one block of 32768 bytes is decoded leaves an
// existing target as it was.
void gz_source_over_target(const std::string& bytes) { write("src.gz", bytes); write("dst", "keep"); }

// The usual pair of arguments. Rows that need another source or target spell out their own.
const std::vector<Arg> kArgs{Arg(scratch("src.gz")), Arg(scratch("dst"))};

class InflateFileOutcomes : public ::testing::TestWithParam<FileCase> {};

// The runner also checks for code 0, for a status that was not allocated and for descriptors left
// open, so the rows need not repeat that.
TEST_P(InflateFileOutcomes, Status) { run_file_case("KVTINFLATEFILE", GetParam()); }

// Members placed one after another are decoded into one target, and a source that is not gzip is
// copied unchanged. The replaced target is far longer than "new", so a file that was not cut to
// length would show old bytes behind it.
INSTANTIATE_TEST_SUITE_P(
    KvtInflateFileAccepted, InflateFileOutcomes,
    ::testing::Values(
        FileCase{"MemberWrittenByZlib", [] { gz_source(kMember); }, kArgs, "0",
                 [] { target_holds(kData); }},
        FileCase{"TwoMembersGiveBothContents",
                 [] { gz_source(zlib_gzip("first\n", 1) + zlib_gzip("second\n", 9)); }, kArgs,
                 "0", [] { target_holds("first\nsecond\n"); }},
        FileCase{"NonGzipSourceIsCopied", [] { gz_source(kData); }, kArgs, "0",
                 [] { target_holds(kData); }},
        FileCase{"EmptySourceGivesEmptyTarget", [] { gz_source(""); }, kArgs, "0",
                 [] { target_holds(""); }},
        FileCase{"ExistingTargetIsReplaced",
                 [] { gz_source(zlib_gzip("new")); write("dst", kData); }, kArgs, "0",
                 [] { target_holds("new"); }}),
    case_name);

// Status "1" covers these sources. The patched offsets follow the gzip layout: byte 2 is the
// method, byte 3 the flags, byte 10 the first deflate byte and size - 8 the start of the CRC-32.
// In the zero-byte row the name up to the zero is an existing file, so opening the shortened name
// would wrongly succeed. Junk behind a member is an error although its data are kept, whereas zero
// padding is accepted.
INSTANTIATE_TEST_SUITE_P(
    KvtInflateFileSource, InflateFileOutcomes,
    ::testing::Values(
        FileCase{"MissingSourceLeavesTargetUntouched",
                 [] { remove("src.gz"); write("dst", "keep"); }, kArgs, "1",
                 [] { target_holds("keep"); }},
        FileCase{"SourceNameWithZeroByte",
                 [] { gz_source(kMember); },
                 {Arg(with_zero(scratch("src.gz"))), Arg(scratch("dst"))}, "1",
                 [] { EXPECT_FALSE(rexxtest::file_exists(scratch("dst"))); }},
        FileCase{"CutShortInsideTheData",
                 [] { gz_source(kMember.substr(0, kMember.size() / 2)); }, kArgs, "1",
                 target_is_prefix},
        FileCase{"CutShortInsideTheTrailer",
                 [] { gz_source(kMember.substr(0, kMember.size() - 3)); }, kArgs, "1", nullptr},
        FileCase{"WrongCrc",
                 [] { gz_source(patched(kMember.size() - 8, kMember[kMember.size() - 8] ^ 1)); },
                 kArgs, "1", nullptr},
        FileCase{"MethodSeven", [] { gz_source_over_target(patched(2, 7)); }, kArgs, "1",
                 target_kept},
        FileCase{"ReservedFlagBit", [] { gz_source_over_target(patched(3, 0x20)); }, kArgs, "1",
                 target_kept},
        FileCase{"CutShortInsideTheHeader", [] { gz_source_over_target(kMember.substr(0, 15)); },
                 kArgs, "1", target_kept},
        FileCase{"CutShortBeforeOneBlock", [] { gz_source_over_target(kMember.substr(0, 200)); },
                 kArgs, "1", target_kept},
        FileCase{"JunkAfterTheMember", [] { gz_source(kMember + "JUNK" + kMember); }, kArgs, "1",
                 [] { target_holds(kData); }},
        FileCase{"ZerosAfterTheMember", [] { gz_source(kMember + std::string(3000, '\0')); },
                 kArgs, "0", [] { target_holds(kData); }},
        FileCase{"DamagedDeflateData", [] { gz_source(patched(10, '\xFF')); }, kArgs, "1",
                 nullptr},
        FileCase{"SourceIsADirectory", [] { ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("dir")), Arg(scratch("dst"))}, "1", nullptr}),
    case_name);

// Status "2" covers these targets. The source is reached by the same name, through "dir/.." and
// through a hard link; in the last two the names differ, so comparing names is not enough, and the
// source must survive intact. The name with a zero byte must not create the file its first part
// names. /dev/full can be opened but fails on writing, which tests the error path after the open.
INSTANTIATE_TEST_SUITE_P(
    KvtInflateFileTarget, InflateFileOutcomes,
    ::testing::Values(
        FileCase{"TargetInMissingDirectory", [] { gz_source(kMember); },
                 {Arg(scratch("src.gz")), Arg(scratch("no/such/dir/dst"))}, "2", nullptr},
        FileCase{"TargetNameWithZeroByte", [] { gz_source(kMember); },
                 {Arg(scratch("src.gz")), Arg(with_zero(scratch("dst")))}, "2",
                 [] { EXPECT_FALSE(rexxtest::file_exists(scratch("dst"))); }},
        FileCase{"TargetIsTheSourceByName", [] { gz_source(kMember); },
                 {Arg(scratch("src.gz")), Arg(scratch("src.gz"))}, "2",
                 [] { EXPECT_TRUE(read("src.gz") == kMember); }},
        FileCase{"TargetIsTheSourceThroughAnotherPath",
                 [] { gz_source(kMember); ::mkdir(scratch("dir").c_str(), 0777); },
                 {Arg(scratch("src.gz")), Arg(scratch("dir/../src.gz"))}, "2",
                 [] { EXPECT_TRUE(read("src.gz") == kMember); }},
        FileCase{"TargetIsTheSourceThroughAHardLink",
                 [] { gz_source(kMember); hard_link("src.gz", "link"); },
                 {Arg(scratch("src.gz")), Arg(scratch("link"))}, "2",
                 [] { EXPECT_TRUE(read("src.gz") == kMember); }},
        FileCase{"WritingFailsOnFullDevice", [] { gz_source(kMember); },
                 {Arg(scratch("src.gz")), Arg("/dev/full")}, "2", nullptr}),
    case_name);

}  // namespace
