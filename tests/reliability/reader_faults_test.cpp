// The gzip file readers (kvtInflateFile, DetmwkFile) where the system lets
// them down at the worst moment: a read that fails just after the last
// member, a source changed while it is read, a close of the target that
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
enum class Mode { none, fail_from, change_from, short_reads, close_fails };
enum class Change { rewrite, cut_to_half };
Mode mode = Mode::none;
struct stat armed;      // the file the mode applies to
off_t from = 0;         // fail_from: reads at or after this offset fail;
                        // change_from: the first of them changes the file
std::string rewrite;    // ... into what it then holds
Change change = Change::rewrite;
off_t changed_at = -1;  // the offset of the read that changed it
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
    case fault::Mode::change_from:
        if (at >= fault::from && fault::changed_at < 0) {
            const int out = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY);
            struct stat st;
            if (out >= 0 && ::fstat(out, &st) == 0) {
                [[maybe_unused]] const ssize_t done =
                    fault::change == fault::Change::cut_to_half
                        ? ::ftruncate(out, st.st_size / 2)
                        : ::pwrite(out, fault::rewrite.data(), fault::rewrite.size(), 0);
            }
            if (out >= 0)
                ::close(out);
            fault::changed_at = at;
        }
        break;
    case fault::Mode::short_reads:
        size = std::min(size, 1 + static_cast<size_t>(at) % fault::most);
        break;
    default:
        break;
    }
    return real(fd, buffer, size);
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
    fault::changed_at = -1;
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

// What a source becomes once the reading has passed a point, and into what
// kind of target the call writes.
struct Changed {
    const char* name;
    fault::Change change;
    size_t eighths;     // the point, in eighths of the source
    size_t damage_at;   // rewrite: the same member damaged there, in eighths
                        // (0: another member of the same size)
    bool appended;      // the target is an appended file reached as /dev/fd/N
};

const Changed kChanges[] = {
    {"rewritten half way", fault::Change::rewrite, 4, 0, false},
    {"cut to half its length a quarter in", fault::Change::cut_to_half, 2, 0, false},
    {"damaged late once read half way", fault::Change::rewrite, 4, 7, false},
    {"rewritten half way, into an appended file", fault::Change::rewrite, 4, 0, true},
    {"cut to half its length, into an appended file", fault::Change::cut_to_half, 2, 0, true},
};

class SourceChanged : public ::testing::TestWithParam<std::tuple<Changed, Reader>> {};

// A source that changes while it is read is read once: the verdict and the
// target are zlib's reading of the bytes as the reads gave them, the first
// version's up to the change and the second's after it.  A target that the
// call did not create or empty keeps all it held.
TEST_P(SourceChanged, GivesTheVerdictOfTheBytesRead)
{
    const auto& [c, r] = GetParam();
    const std::string first = reftest::member(rexxtest::word_text(3000000, 22));
    std::string other = reftest::member(rexxtest::word_text(3000000, 23));
    if (c.damage_at) {
        other = first;
        other[first.size() * c.damage_at / 8] ^= 0x55;
    }
    other.resize(first.size(), 'x');
    const std::string earlier(25000, 'e');
    write(kSource, first);
    std::string to = rexxtest::scratch(kTarget);
    int appended = -1;
    if (c.appended) {
        write(kTarget, earlier);
        appended = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(appended, 0);
        to = "/dev/fd/" + std::to_string(appended);
    }
    arm(fault::Mode::change_from, kSource);
    fault::from = static_cast<off_t>(first.size() * c.eighths / 8);
    fault::change = c.change;
    fault::rewrite = other;
    const std::string status = call(r, to);
    if (appended >= 0)
        ::close(appended);
    ASSERT_GE(fault::changed_at, fault::from) << r.name << ": never changed";
    const size_t at = static_cast<size_t>(fault::changed_at);
    const std::string read = c.change == fault::Change::cut_to_half
                                 ? first.substr(0, std::max(at, first.size() / 2))
                                 : first.substr(0, at) + other.substr(at);
    std::string decoded;
    const bool whole = reftest::inflate_with(read, 16 + MAX_WBITS, &decoded);
    EXPECT_EQ(status, whole ? r.done : "1") << r.name;
    if (!whole)
        decoded.resize(decoded.size() / r.block * r.block);
    std::string kept = target();
    if (c.appended) {
        ASSERT_GE(kept.size(), earlier.size()) << r.name << ": the appended file was cut";
        EXPECT_TRUE(kept.compare(0, earlier.size(), earlier) == 0) << r.name;
        kept.erase(0, earlier.size());
    }
    EXPECT_TRUE(kept == decoded) << r.name << ": " << kept.size() << " bytes kept, "
                                 << decoded.size() << " expected";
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
