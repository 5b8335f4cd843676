// The gzip file readers (kvtInflateFile, DetmwkFile) where the system lets
// them down at the worst moment: a read that fails just after the last
// member, a source rewritten while it is read, a close of the target that
// fails, and reads that give a few bytes at a time.  This program exports
// its own read() and close(), which come before libc's for the packages.
#include "file_functions.h"
#include "gzip_ref.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

namespace fault {
enum class Mode { none, fail_from, rewrite_on_second_reading, short_reads, close_fails };
enum class Change { rewrite, cut_to_half };
Mode mode = Mode::none;
struct stat armed;      // the file the mode applies to
off_t from = 0;         // fail_from: reads at or after this offset fail
off_t highest = 0;      // rewrite_on_second_reading: the farthest byte read
std::string rewrite;    // ... and what the file then holds
Change change = Change::rewrite;
bool rewritten = false;
size_t most = 0;        // short_reads: the largest read

bool is_armed(int fd)
{
    struct stat st;
    return mode != Mode::none && ::fstat(fd, &st) == 0 && st.st_ino == armed.st_ino &&
           st.st_dev == armed.st_dev;
}
}  // namespace fault

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    if (!fault::is_armed(fd))
        return real(fd, buffer, size);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    switch (fault::mode) {
    case fault::Mode::fail_from:
        if (at >= fault::from) {
            errno = EIO;
            return -1;
        }
        size = std::min(size, static_cast<size_t>(fault::from - at));
        break;
    case fault::Mode::rewrite_on_second_reading:
        if (at < fault::highest && !fault::rewritten) {
            const int out = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY);
            if (out >= 0) {
                [[maybe_unused]] const ssize_t done =
                    fault::change == fault::Change::cut_to_half
                        ? ::ftruncate(out, ::lseek(fd, 0, SEEK_END) / 2)
                        : ::pwrite(out, fault::rewrite.data(), fault::rewrite.size(), 0);
                ::close(out);
            }
            fault::rewritten = true;
        }
        break;
    case fault::Mode::short_reads:
        size = std::min(size, 1 + static_cast<size_t>(at) % fault::most);
        break;
    default:
        break;
    }
    const ssize_t got = real(fd, buffer, size);
    if (got > 0)
        fault::highest = std::max(fault::highest, at + got);
    return got;
}

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const Close real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const bool fails = fault::mode == fault::Mode::close_fails && fault::is_armed(fd);
    const int rc = real(fd);
    if (!fails)
        return rc;
    errno = EIO;  // as NFS reports a write that failed late
    return -1;
}

namespace {

using rexxtest::operator<<;

using Reader = rexxtest::FileFunction;

const std::string kSource = "source.gz", kTarget = "target";

std::string call(const Reader& r, const std::string& target = rexxtest::scratch(kTarget))
{
    const int fds = rexxtest::open_fd_count();
    const rexxtest::CallResult result =
        r.library().call(r.entry, {rexxtest::scratch(kSource), target});
    fault::mode = fault::Mode::none;
    EXPECT_EQ(rexxtest::open_fd_count(), fds) << r.name << ": descriptor left open";
    EXPECT_EQ(result.rc, 0u) << r.name;
    return result.value;
}

void arm(fault::Mode mode, const std::string& name)
{
    ASSERT_EQ(::stat(rexxtest::scratch(name).c_str(), &fault::armed), 0);
    fault::highest = 0;
    fault::rewritten = false;
    fault::mode = mode;
}

void write(const std::string& name, const std::string& bytes)
{
    ASSERT_TRUE(rexxtest::write_file(rexxtest::scratch(name), bytes)) << name;
}

std::string target() { return rexxtest::read_file(rexxtest::scratch(kTarget)); }

// A read that fails while the reader looks at what follows the last member
// is a fault of the source ("1"), not padding; all the data stay.  It fails
// right after the member, and among the zeros that follow it.
struct After {
    size_t bytes;
};

std::string row_name(const After& a) { return "After" + std::to_string(a.bytes); }

class ReadErrorAfterTheLastMember : public ::testing::TestWithParam<std::tuple<Reader, After>> {};

TEST_P(ReadErrorAfterTheLastMember, IsAFaultOfTheSource)
{
    const auto& [r, at] = GetParam();
    const size_t after = at.bytes;
    const std::string data = rexxtest::word_text(700000, 21);
    const std::string member = reftest::member(data);
    write(kSource, member + std::string(200000, '\0'));
    arm(fault::Mode::fail_from, kSource);
    fault::from = static_cast<off_t>(member.size() + after);
    EXPECT_EQ(call(r), "1") << r.name << ", " << after;
    EXPECT_TRUE(target() == data) << r.name << ": " << target().size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(FileReaders, ReadErrorAfterTheLastMember,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::file_readers()),
                                            ::testing::Values(After{0}, After{70000})),
                         rexxtest::RowName());

// A member damaged three quarters in, so that a fast engine's reading of it
// fails and zlib reads it again; what zlib decodes of it; and another
// version of the same size.
struct Damaged {
    std::string member, decoded;
};

Damaged damaged_at(const std::string& data, size_t eighths)
{
    Damaged d{reftest::member(data), {}};
    d.member[d.member.size() * eighths / 8] ^= 0x55;
    EXPECT_FALSE(reftest::inflate_with(d.member, 16 + MAX_WBITS, &d.decoded));
    return d;
}

// What a source becomes between the first reading of a member and a second
// one, and into what kind of target the call writes.
struct Changed {
    const char* name;
    fault::Change change;
    size_t damage_then;  // eighths: where the second version is damaged (0: other data)
    bool appended;       // the target is an appended file reached as /dev/fd/N
};

const Changed kChanges[] = {
    {"rewritten", fault::Change::rewrite, 0, false},
    {"cut to half its length", fault::Change::cut_to_half, 0, false},
    {"rewritten so that zlib stops earlier", fault::Change::rewrite, 2, false},
    {"rewritten, into an appended file", fault::Change::rewrite, 0, true},
    {"cut to half its length, into an appended file", fault::Change::cut_to_half, 0, true},
};

class SourceChanged : public ::testing::TestWithParam<std::tuple<Changed, Reader>> {};

// A source that changes between the first reading of a member and a second
// one (after a fault that zlib must decide): the call fails, and the target
// holds only blocks of what zlib decodes of the first version (damaged data
// decode to wrong bytes for a while), never of the second.  A target that
// the call did not create or empty keeps all it held: it is never cut back.
TEST_P(SourceChanged, TheTargetHoldsOnlyTheFirstVersionsBlocks)
{
    const auto& [c, r] = GetParam();
    const std::string first = rexxtest::word_text(900000, 22);
    const Damaged d = damaged_at(first, 6);
    const std::string later = rexxtest::word_text(900000, 23);
    std::string other = c.damage_then ? damaged_at(first, c.damage_then).member
                                      : reftest::member(later);
    other.resize(d.member.size(), 'x');
    const std::string earlier(25000, 'e');
    write(kSource, d.member);
    std::string to = rexxtest::scratch(kTarget);
    int appended = -1;
    if (c.appended) {
        write(kTarget, earlier);
        appended = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(appended, 0);
        to = "/dev/fd/" + std::to_string(appended);
    }
    arm(fault::Mode::rewrite_on_second_reading, kSource);
    fault::change = c.change;
    fault::rewrite = other;
    EXPECT_EQ(call(r, to), "1") << r.name;
    if (appended >= 0)
        ::close(appended);
    std::string kept = target();
    if (c.appended) {
        ASSERT_GE(kept.size(), earlier.size()) << r.name << ": the appended file was cut";
        EXPECT_TRUE(kept.compare(0, earlier.size(), earlier) == 0) << r.name;
        kept.erase(0, earlier.size());
    }
    EXPECT_EQ(kept.size() % r.block, 0u) << r.name;
    EXPECT_TRUE(d.decoded.compare(0, kept.size(), kept) == 0)
        << r.name << ": the target is not what the first reading gave (" << kept.size()
        << " bytes, " << (fault::rewritten ? "" : "not ") << "read twice)";
    if (!fault::rewritten) {  // read once: the blocks before the fault
        EXPECT_EQ(kept.size(), d.decoded.size() / r.block * r.block) << r.name;
    }
}

INSTANTIATE_TEST_SUITE_P(FileReaders, SourceChanged,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::ValuesIn(rexxtest::file_readers())),
                         rexxtest::RowName());

// A close of the target that fails is a failure of the target: "2",
// whether the source is a member, plain data or empty.
struct Source {
    const char* name;
    std::string (*bytes)(const std::string& data);
};

const Source kSources[] = {
    {"a member", [](const std::string& data) { return reftest::member(data); }},
    {"plain data", [](const std::string& data) { return data; }},
    {"empty", [](const std::string&) { return std::string(); }},
};

class CloseOfTheTargetFails : public ::testing::TestWithParam<std::tuple<Reader, Source>> {};

TEST_P(CloseOfTheTargetFails, IsAFaultOfTheTarget)
{
    const auto& [r, kind] = GetParam();
    const std::string source = kind.bytes(rexxtest::word_text(300000, 24));
    write(kSource, source);
    write(kTarget, "old");
    arm(fault::Mode::close_fails, kTarget);
    EXPECT_EQ(call(r), "2") << r.name << ", source of " << source.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(FileReaders, CloseOfTheTargetFails,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::file_readers()),
                                            ::testing::ValuesIn(kSources)),
                         rexxtest::RowName());

// Reads that give from 1 to `most` bytes, from a regular file: every member
// boundary, header field and trailer falls across reads somewhere.
struct Most {
    size_t bytes;
};

std::string row_name(const Most& m) { return "UpTo" + std::to_string(m.bytes); }

class ShortReads : public ::testing::TestWithParam<std::tuple<Reader, Most>> {};

TEST_P(ShortReads, GiveTheSameResult)
{
    const auto& [r, most_bytes] = GetParam();
    const size_t most = most_bytes.bytes;
    const std::string a = rexxtest::word_text(150000, 25), b = rexxtest::random_bytes(40000, 26);
    const std::string two = reftest::member(a, reftest::kFName | reftest::kFHcrc) +
                            reftest::member(b, reftest::kFExtra | reftest::kFComment) +
                            std::string(100, '\0');
    write(kSource, two);
    arm(fault::Mode::short_reads, kSource);
    fault::most = most;
    EXPECT_EQ(call(r), r.done) << r.name << ", reads of up to " << most;
    EXPECT_TRUE(target() == a + b) << r.name << ", reads of up to " << most;
}

INSTANTIATE_TEST_SUITE_P(FileReaders, ShortReads,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::file_readers()),
                                            ::testing::Values(Most{1}, Most{7}, Most{1000},
                                                              Most{70000})),
                         rexxtest::RowName());

}  // namespace
