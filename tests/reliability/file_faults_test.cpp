// Faults on the file side of the four file functions: a target on a full
// device, in a folder that cannot be written, a source that is a directory,
// that cannot be opened or whose reads fail, and a target that is the source
// under another name.  Each gives its documented status (kovalt "1"/"2"/"4",
// tamwick "1"/"2"), the source is never changed, and no descriptor is left
// open.
//
// Links and deep folders: names that reach standard output, where the
// file behind it must keep what it held, and failed targets that must go,
// in a folder deeper than PATH_MAX too.
//
// Cases that mount a small tmpfs run in a child process, in a mount
// namespace of its own (in a user namespace too when not run as root), and
// are skipped with a message where the machine allows neither.  Cases that
// want a user without rights drop to nobody when run as root.
#include "failed_target.h"
#include "fault_layer.h"
#include "file_functions.h"
#include "gzip_ref.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

namespace {

using rexxtest::operator<<;

using rexxtest::FileFunction;

// The data: incompressible enough that the gzip file is larger than the
// small tmpfs below, and larger than any stdio buffer.
std::string plain_data() { return rexxtest::sample_text(100000) + rexxtest::random_bytes(300000, 9); }

// Plain and gzip sources, made once per folder.
struct Sources {
    std::string plain, gzip;
    explicit Sources(const std::string& dir)
        : plain(dir + "/source.txt"), gzip(dir + "/source.gz")
    {
        const std::string data = plain_data();
        rexxtest::write_file(plain, data);
        rexxtest::write_file(gzip, reftest::member(data));
        ::chmod(plain.c_str(), 0644);
        ::chmod(gzip.c_str(), 0644);
    }
    const std::string& of(const FileFunction& f) const { return f.reads_gzip ? gzip : plain; }
};

// Collects faults in a child process, where gtest's assertions do not reach
// the parent; the child's exit code carries the count.
struct Faults {
    int count = 0;
    void check(bool ok, const std::string& what)
    {
        if (!ok) {
            std::fprintf(stderr, "FAULT: %s\n", what.c_str());
            ++count;
        }
    }
};

// One call, with the checks every fault case shares: the status is one of
// `expect`, the source keeps its bytes, no descriptor stays open.
void call_and_check(Faults& faults, const FileFunction& f, const std::string& source,
                    const std::string& target, const std::set<std::string>& expect,
                    const std::string& what)
{
    bool readable = false;
    const std::string before = rexxtest::read_file(source, &readable);
    const int fds = rexxtest::open_fd_count();
    const rexxtest::CallResult r = f.library().call(f.entry, {source, target});
    const std::string label = std::string(f.name) + ", " + what;
    faults.check(r.rc == 0, label + ": returned " + std::to_string(r.rc));
    faults.check(expect.count(r.value) == 1, label + ": status '" + r.value + "'");
    faults.check(rexxtest::open_fd_count() == fds, label + ": descriptors left open");
    if (readable)
        faults.check(rexxtest::read_file(source) == before, label + ": the source changed");
}

constexpr int kSkip = 77;

// Runs `body` in a child process and gives its exit code (kSkip: the machine
// does not allow the case).
int in_child(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void expect_child_clean(int code, const std::string& skip_reason)
{
    if (code == kSkip)
        GTEST_SKIP() << skip_reason;
    EXPECT_EQ(code, 0) << "the child reported faults (see FAULT lines above)";
}

// A mount namespace of the child's own, so that its mounts vanish with it.
// Without root's powers a user namespace of its own, where the child is
// root, lets it mount a tmpfs all the same, where the kernel allows one.
bool private_mounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !rexxtest::write_file("/proc/self/setgroups", "deny") ||
            !rexxtest::write_file("/proc/self/uid_map", "0 " + uid + " 1") ||
            !rexxtest::write_file("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Becomes the user nobody (when root) and checks `dir` is still reachable.
bool become_nobody(const std::string& dir)
{
    if (::getuid() == 0) {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0)
            return false;
    }
    return ::access(dir.c_str(), R_OK | X_OK) == 0;
}

std::string folder(const std::string& name)
{
    const std::string dir = rexxtest::scratch(name);
    ::mkdir(dir.c_str(), 0755);
    ::chmod(dir.c_str(), 0755);
    return dir;
}

class FileFault : public ::testing::TestWithParam<FileFunction> {};

// Two fresh tmpfs mounts, each with one file: the first file of a tmpfs
// takes the same inode number in every mount.  A source on one and a target
// on the other are two files, told apart by their devices.
TEST_P(FileFault, SameInodeOnAnotherFileSystemIsAnotherFile)
{
    constexpr int kInodesDiffer = kSkip + 1;
    const FileFunction& f = GetParam();
    const std::string data = plain_data();
    const std::string gzip = reftest::member(data);
    folder("inodes");
    const std::string one = folder("inodes/one"), two = folder("inodes/two");
    const int code = in_child([&] {
        if (!private_mounts() || ::mount("tmpfs", one.c_str(), "tmpfs", 0, "size=4m") != 0 ||
            ::mount("tmpfs", two.c_str(), "tmpfs", 0, "size=4m") != 0)
            return kSkip;
        const std::string source = one + "/file", target = two + "/file";
        struct stat s, t;
        if (!rexxtest::write_file(source, "") || !rexxtest::write_file(target, "") ||
            ::stat(source.c_str(), &s) != 0 || ::stat(target.c_str(), &t) != 0)
            return kSkip;
        if (s.st_ino != t.st_ino || s.st_dev == t.st_dev)
            return kInodesDiffer;
        Faults faults;
        rexxtest::write_file(source, f.reads_gzip ? gzip : data);
        call_and_check(faults, f, source, target, {f.done}, "source and target at inode " +
                       std::to_string(s.st_ino) + " of two file systems");
        const std::string written = rexxtest::read_file(target);
        const auto plain = f.reads_gzip ? std::optional<std::string>(written)
                                         : reftest::gunzip(written);
        faults.check(plain && *plain == data, std::string(f.name) + ": the target is wrong");
        return faults.count ? 1 : 0;
    });
    if (code == kInodesDiffer)
        GTEST_SKIP() << "the first files of two fresh tmpfs mounts have different inode numbers here";
    expect_child_clean(code, "cannot mount a tmpfs here (needs root, or user namespaces)");
}

TEST_P(FileFault, TargetOnAFullDevice)
{
    const FileFunction& f = GetParam();
    const Sources src(folder("full"));
    Faults faults;
    call_and_check(faults, f, src.of(f), "/dev/full", f.write_fails, "target /dev/full");
    EXPECT_EQ(faults.count, 0);
}

TEST_P(FileFault, TargetOnAReadOnlyMount)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("readonly");
    const Sources src(dir);
    const std::string mnt = folder("readonly/mnt");
    const int code = in_child([&] {
        if (!private_mounts() || ::mount("tmpfs", mnt.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            return kSkip;
        Faults faults;
        call_and_check(faults, f, src.of(f), mnt + "/target", {"2"}, "target on a read-only mount");
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "cannot mount a tmpfs here (needs root, or user namespaces)");
}

TEST_P(FileFault, TargetFolderWithoutWritePermission)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("nowrite");
    const Sources src(dir);
    const std::string locked = folder("nowrite/locked");
    ::chmod(locked.c_str(), 0555);
    const int code = in_child([&] {
        if (!become_nobody(dir))
            return kSkip;
        Faults faults;
        call_and_check(faults, f, src.of(f), locked + "/target", {"2"}, "target folder not writable");
        return faults.count ? 1 : 0;
    });
    ::chmod(locked.c_str(), 0755);
    expect_child_clean(code, "cannot run as the user nobody with the scratch folder reachable");
}

TEST_P(FileFault, SourceThatCannotBeOpened)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("noread");
    ::chmod(dir.c_str(), 0777);  // nobody writes the targets here
    const std::string closed_plain = dir + "/closed.txt", closed_gzip = dir + "/closed.gz";
    rexxtest::write_file(closed_plain, plain_data());
    rexxtest::write_file(closed_gzip, reftest::member(plain_data()));
    ::chmod(closed_plain.c_str(), 0);
    ::chmod(closed_gzip.c_str(), 0);
    const int code = in_child([&] {
        if (!become_nobody(dir))
            return kSkip;
        Faults faults;
        const std::string target = dir + "/target-" + f.name;
        rexxtest::write_file(target, "keep me");
        call_and_check(faults, f, f.reads_gzip ? closed_gzip : closed_plain, target, {"1"},
                       "source without read permission");
        faults.check(rexxtest::read_file(target) == "keep me",
                     std::string(f.name) + ": the target was touched");
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "cannot run as the user nobody with the scratch folder reachable");
}

// What is wrong with the gzip file `target` that a writer left after the
// source's reads failed at `read` bytes of `data`: "" when it holds all of
// those bytes and every reader (zlib, the gzip command, Python's gzip)
// finds it cut short.
std::string cut_short_member(const std::string& target, const std::string& data, size_t read)
{
    const std::string written = rexxtest::read_file(target);
    std::string back;
    if (written.empty())
        return "the target is empty";
    if (reftest::inflate_with(written, 16 + MAX_WBITS, &back))
        return "zlib reads the target as complete";
    if (back != data.substr(0, read))
        return "zlib decodes " + std::to_string(back.size()) + " bytes, not the " +
               std::to_string(read) + " read";
    const std::string quoted = "'" + target + "'";
    if (std::system(("gzip -t " + quoted + " 2>/dev/null").c_str()) == 0)
        return "gzip -t passes it";
    if (std::system(("python3 -c 'import gzip, sys; gzip.open(sys.argv[1]).read()' " + quoted +
                     " 2>/dev/null").c_str()) == 0)
        return "Python's gzip reads it";
    return "";
}

constexpr off_t kFailsAfter = 100000;

// Reads that fail after 100000 bytes of the source.  The gzip writers leave
// a target that every reader (zlib, the gzip command, Python's gzip) finds
// cut short, never one that looks complete (not even an empty file), and
// that holds all the data read before the fault.  The gzip readers keep
// exactly the full blocks decoded before it.
TEST_P(FileFault, SourceWhoseReadsFailPartWay)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("partway");
    const Sources src(dir);
    const std::string data = plain_data();
    const std::string member = rexxtest::read_file(src.gzip);
    std::string decodable;  // what zlib decodes of the member's readable part
    reftest::inflate_with(member.substr(0, kFailsAfter), 16 + MAX_WBITS, &decodable);
    const std::string target = dir + "/target-" + f.name;
    ::unlink(target.c_str());
    faults::Plan plan;
    plan.read_fails_at = kFailsAfter;
    faults::arm(plan);
    const rexxtest::CallResult r = f.library().call(f.entry, {src.of(f), target});
    faults::disarm();
    EXPECT_EQ(r.value, "1") << f.name;
    const std::string written = rexxtest::read_file(target);
    if (f.reads_gzip) {
        const size_t blocks = decodable.size() / f.block * f.block;
        EXPECT_EQ(written.size(), blocks) << f.name << ": of " << decodable.size();
        EXPECT_TRUE(written == data.substr(0, written.size())) << f.name;
        return;
    }
    EXPECT_EQ(cut_short_member(target, data, kFailsAfter), "") << f.name;
}

// Links, long names and deep folders.  "The log" is a file that the child
// holds open as its standard output for appending, as a shell's ">> log"
// leaves it, with a line of its own first, which it must keep.
const std::string kFirstLine = "the log's own first line\n";

// Makes `log` the child's standard output, holding kFirstLine.
bool log_as_stdout(const std::string& log)
{
    if (!rexxtest::write_file(log, kFirstLine))
        return false;
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool ok = fd >= 0 && ::dup2(fd, 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// What is wrong with the log after `f` appended `data` to it, "" if
// nothing: zlib must read the writers' member back.
std::string appended_fault(const FileFunction& f, const std::string& log, const std::string& data)
{
    const std::string written = rexxtest::read_file(log);
    if (written.compare(0, kFirstLine.size(), kFirstLine) != 0)
        return "the log lost its first line";
    const std::string out = written.substr(kFirstLine.size());
    const auto plain = f.reads_gzip ? std::optional<std::string>(out) : reftest::gunzip(out);
    return plain && *plain == data ? "" : "the output appended to the log is wrong";
}

// Removes `entry` of `folder` and all it holds through descriptors, so
// that no path length limits it.
void remove_tree(int folder, const char* entry)
{
    const int fd = ::openat(folder, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(folder, entry, 0);
        return;
    }
    if (DIR* listing = ::fdopendir(fd)) {
        while (const dirent* e = ::readdir(listing)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                remove_tree(::dirfd(listing), e->d_name);
        }
        ::closedir(listing);
    } else {
        ::close(fd);
    }
    ::unlinkat(folder, entry, AT_REMOVEDIR);
}

// A chain of folders below `dir` ("deep") whose path is longer than
// PATH_MAX, made afresh: a descriptor on the last, or -1.
int deep_folder(const std::string& dir)
{
    remove_tree(AT_FDCWD, (dir + "/deep").c_str());
    int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string part(200, 'd');
    for (size_t depth = 0; fd >= 0 && depth * part.size() <= 2 * PATH_MAX; ++depth) {
        const char* name = depth == 0 ? "deep" : part.c_str();
        const int next = ::mkdirat(fd, name, 0755) == 0
                             ? ::openat(fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    return fd;
}

// A target that reaches standard output through links, and how the child
// makes it: in `dir`, or in the deep folder `deep` (its working folder).
struct LinkedName {
    const char* name;
    std::string (*make)(const std::string& dir, int deep);
};

// The link `out` -> /dev/stdout in the deep folder.
std::string deep_link(int deep)
{
    ::unlinkat(deep, "out", 0);
    return ::symlinkat("/dev/stdout", deep, "out") == 0 ? "out" : "";
}

// `text` with slashes after its first until it is `size` bytes long.
std::string padded(const std::string& text, size_t size)
{
    return text.size() < size ? text.substr(0, 1) + std::string(size - text.size(), '/') + text.substr(1)
                              : text;
}

const LinkedName kLinkedNames[] = {
    {"dev stdout", [](const std::string&, int) { return std::string("/dev/stdout"); }},
    {"a link from a folder deeper than PATH_MAX", [](const std::string&, int deep) { return deep_link(deep); }},
    {"the same link through proc self cwd",
     [](const std::string&, int deep) {
         const std::string out = deep_link(deep);
         return out.empty() ? out : "/proc/self/cwd/" + out;
     }},
    // A 3984-byte name through two links of about 4000 bytes each: the
    // second's text goes on after the first, and the name after both.
    {"a long name through two long links",
     [](const std::string& dir, int) {
         std::string to_dev = "/", to_first = "first/";
         for (int i = 0; i < 1990; ++i) {
             to_dev += "./";
             to_first += "./";
         }
         to_dev += "dev";
         const std::string first = dir + "/first", second = dir + "/second";
         ::unlink(first.c_str());
         ::unlink(second.c_str());
         if (::symlink(to_dev.c_str(), first.c_str()) != 0 ||
             ::symlink(to_first.c_str(), second.c_str()) != 0)
             return std::string();
         std::string name = second;
         while (name.size() + 2 + 7 <= 3984)
             name += "/.";
         return padded(name + "/stdout", 3984);
     }},
};

// The kernel the calls run on: this one, or one before Linux 5.6, where
// openat2 fails with ENOSYS (a seccomp filter in the child makes it so)
// and every name is walked.
struct Kernel {
    const char* name;
    bool openat2;
};

const Kernel kKernels[] = {{"with openat2", true}, {"without openat2", false}};

// Makes openat2 fail with ENOSYS in this process from now on: false where
// no seccomp filter can be set.
bool lose_openat2()
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           ::syscall(__NR_openat2, AT_FDCWD, "/", nullptr, 0) < 0 && errno == ENOSYS;
}

bool on(const Kernel& kernel) { return kernel.openat2 || lose_openat2(); }

class AppendedThroughLinks
    : public ::testing::TestWithParam<std::tuple<FileFunction, LinkedName, Kernel>> {};

TEST_P(AppendedThroughLinks, KeepTheLog)
{
    const auto& [f, linked, kernel] = GetParam();
    const std::string dir = folder("linked");
    const Sources src(dir);
    const std::string data = plain_data();
    const int code = in_child([&, &f = f, &linked = linked, &kernel = kernel] {
        if (!on(kernel))
            return kSkip;
        Faults faults;
        const int deep = deep_folder(dir);
        const std::string target = deep >= 0 && ::fchdir(deep) == 0 ? linked.make(dir, deep) : "";
        if (target.empty() || !log_as_stdout(dir + "/log"))
            return kSkip;
        call_and_check(faults, f, src.of(f), target, {f.done}, linked.name);
        const std::string fault = appended_fault(f, dir + "/log", data);
        faults.check(fault.empty(), std::string(f.name) + ", " + linked.name + ": " + fault);
        return faults.count ? 1 : 0;
    });
    remove_tree(AT_FDCWD, (dir + "/deep").c_str());
    expect_child_clean(code, "cannot make the links or the deep folder here, or set a seccomp filter");
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, AppendedThroughLinks,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::kFileFunctions),
                                            ::testing::ValuesIn(kLinkedNames),
                                            ::testing::ValuesIn(kKernels)),
                         rexxtest::RowName());

// Names of standard output that the kernel refuses, on a kernel without
// openat2, where the walk alone must refuse them as open(2) does: "2",
// and the log keeps what it held.  (With openat2 the same names are
// refused under the interpreter, standard_streams.py.)
struct RefusedName {
    const char* name;
    std::string (*make)(const std::string& dir);
};

const RefusedName kRefusedNames[] = {
    {"through a plain file",
     [](const std::string& dir) {
         rexxtest::write_file(dir + "/plain", "plain");
         std::string name = dir + "/plain";
         for (int i = 0; i < 64; ++i)
             name += "/..";
         return name + "/dev/stdout";
     }},
    {"through a missing folder", [](const std::string&) { return std::string("/nowhere/../dev/stdout"); }},
    {"with a trailing slash", [](const std::string&) { return std::string("/dev/stdout/"); }},
    {"a number past 32 bits", [](const std::string&) { return std::string("/dev/fd/4294967297"); }},
    {"38 links",
     [](const std::string& dir) {
         std::string to = "/dev/stdout";
         for (int i = 0; i < 38; ++i) {
             const std::string link = dir + "/chain-" + std::to_string(i);
             ::unlink(link.c_str());
             if (::symlink(to.c_str(), link.c_str()) != 0)
                 return std::string();
             to = link;
         }
         return to;
     }},
    {"a spelling of 4111 bytes", [](const std::string&) { return padded("/dev/stdout", 4111); }},
};

class RefusedWithoutOpenat2
    : public ::testing::TestWithParam<std::tuple<FileFunction, RefusedName>> {};

TEST_P(RefusedWithoutOpenat2, KeepTheLog)
{
    const auto& [f, refused] = GetParam();
    const std::string dir = folder("refused");
    const Sources src(dir);
    const std::string target = refused.make(dir);
    ASSERT_FALSE(target.empty()) << refused.name;
    const int code = in_child([&, &f = f, &refused = refused] {
        if (!lose_openat2() || !log_as_stdout(dir + "/log"))
            return kSkip;
        Faults faults;
        call_and_check(faults, f, src.of(f), target, {"2"}, refused.name);
        faults.check(rexxtest::read_file(dir + "/log") == kFirstLine,
                     std::string(f.name) + ", " + refused.name + ": the log changed");
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "cannot set a seccomp filter here");
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, RefusedWithoutOpenat2,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::kFileFunctions),
                                            ::testing::ValuesIn(kRefusedNames)),
                         rexxtest::RowName());

// A link that another process swaps between a regular file and
// /dev/stdout while 500 calls run: each call writes to the one or the
// other, and the log never loses its first line.
TEST_P(FileFault, ALinkSwappedUnderTheCalls)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("swapped");
    const std::string data = rexxtest::sample_text(3000);
    const std::string source = dir + "/source";
    rexxtest::write_file(source, f.reads_gzip ? reftest::member(data) : data);
    const int code = in_child([&] {
        if (!log_as_stdout(dir + "/log"))
            return kSkip;
        const std::string link = dir + "/link", spare = dir + "/spare";
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            for (bool to_stdout = false; !done.load(); to_stdout = !to_stdout) {
                ::unlink(spare.c_str());
                if (::symlink(to_stdout ? "/dev/stdout" : "plain", spare.c_str()) == 0)
                    ::rename(spare.c_str(), link.c_str());
            }
        });
        for (int i = 0; i < 500; ++i)
            f.library().call(f.entry, {source, link});
        done.store(true);
        swapper.join();
        Faults faults;
        faults.check(rexxtest::read_file(dir + "/log").compare(0, kFirstLine.size(), kFirstLine) == 0,
                     std::string(f.name) + ": the log lost its first line");
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "cannot open the log");
}

// A new target in a folder deeper than PATH_MAX, named from there, whose
// writes fail past a file size limit: it is removed all the same.
TEST_P(FileFault, AFailedTargetInADeepFolderIsRemoved)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("deepfail");
    const Sources src(dir);
    const int code = in_child([&] {
        const int deep = deep_folder(dir);
        if (deep < 0 || ::fchdir(deep) != 0)
            return kSkip;
        Faults faults;
        {
            const rexxtest::FileSizeLimit limit(10000);
            call_and_check(faults, f, src.of(f), "target", f.write_fails,
                           "a failed target deeper than PATH_MAX");
        }
        struct stat info;
        faults.check(::fstatat(deep, "target", &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT,
                     std::string(f.name) + ": the failed target deeper than PATH_MAX is still there");
        return faults.count ? 1 : 0;
    });
    remove_tree(AT_FDCWD, (dir + "/deep").c_str());
    expect_child_clean(code, "cannot make a folder deeper than PATH_MAX here");
}

// A target that is a link to a file not there yet: the file is made
// through the link, as open(2) makes it, and the link stays.
TEST_P(FileFault, ATargetLinkToAMissingFile)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("dangling");
    const Sources src(dir);
    const std::string link = dir + "/link-" + f.name, file = dir + "/made-" + f.name;
    ::unlink(link.c_str());
    ::unlink(file.c_str());
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    Faults faults;
    call_and_check(faults, f, src.of(f), link, {f.done}, "a link to a missing file");
    EXPECT_EQ(faults.count, 0);
    struct stat info;
    EXPECT_TRUE(::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << f.name << ": the link";
    const std::string written = rexxtest::read_file(file);
    const auto plain = f.reads_gzip ? std::optional<std::string>(written) : reftest::gunzip(written);
    EXPECT_TRUE(plain && *plain == plain_data()) << f.name << ": the file made through the link";
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, FileFault, ::testing::ValuesIn(rexxtest::kFileFunctions),
                         rexxtest::RowName());

// A reader's source that is not gzip data fails the same way: "1" and the
// full blocks read before the fault, never a cut copy as success.
class FileReaderFault : public ::testing::TestWithParam<FileFunction> {};

TEST_P(FileReaderFault, PlainSourceWhoseReadsFailPartWay)
{
    const FileFunction& f = GetParam();
    const std::string dir = folder("partway");
    const Sources src(dir);
    const std::string data = plain_data();
    const std::string target = dir + "/copy-" + f.name;
    ::unlink(target.c_str());
    faults::Plan plan;
    plan.read_fails_at = kFailsAfter;
    faults::arm(plan);
    const rexxtest::CallResult r = f.library().call(f.entry, {src.plain, target});
    faults::disarm();
    EXPECT_EQ(r.value, "1") << f.name << ", a plain source";
    EXPECT_TRUE(rexxtest::read_file(target) == data.substr(0, kFailsAfter / f.block * f.block))
        << f.name << ", a plain source";
}

INSTANTIATE_TEST_SUITE_P(FileReaders, FileReaderFault, ::testing::ValuesIn(rexxtest::file_readers()),
                         rexxtest::RowName());

// A target on a small tmpfs that fills up, with room for none of the data,
// for a page, for a few and for most of the 64 KiB, and a target that held
// data before.  A function that fails on its target ("2", or "4" from
// kvtDeflateFile) removes the file it created or emptied, so that no reader
// takes an empty or cut-short file for the whole result: a writer's member
// and a reader's plain data alike.
struct Room {
    size_t bytes;
};

std::string row_name(const Room& r) { return "Free" + std::to_string(r.bytes); }

struct Existing {
    const char* name;
    bool existing;
};

constexpr size_t kPage = 4096;

class TargetOnASmallTmpfs
    : public ::testing::TestWithParam<std::tuple<FileFunction, Room, Existing>> {};

TEST_P(TargetOnASmallTmpfs, ThatFillsUpIsRemoved)
{
    constexpr size_t kSize = 16 * kPage;
    const auto& [f, free, kind] = GetParam();
    const size_t room = free.bytes;
    const bool existing = kind.existing;
    const std::string dir = folder("tmpfs");
    const Sources src(dir);
    const std::string mnt = folder("tmpfs/mnt");
    const int code = in_child([&] {
        if (!private_mounts() || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
            return kSkip;
        const std::string filler = mnt + "/filler", target = mnt + "/target";
        Faults faults;
        const std::string what = "target on a tmpfs with " + std::to_string(room) +
                                 " bytes free" + (existing ? ", replacing a file" : "");
        ::unlink(target.c_str());
        if (existing)
            rexxtest::write_file(target, std::string(kPage, 'o'));
        const size_t held = existing ? kPage : 0;
        rexxtest::write_file(filler, std::string(kSize - room - held, 'f'));
        call_and_check(faults, f, src.of(f), target, f.write_fails, what);
        faults.check(!rexxtest::file_exists(target),
                     std::string(f.name) + ", " + what + ": the target that failed is still there");
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "cannot mount a tmpfs here (needs root and CAP_SYS_ADMIN, or a "
                             "user namespace of one's own)");
}

INSTANTIATE_TEST_SUITE_P(
    FileFunctions, TargetOnASmallTmpfs,
    ::testing::Combine(::testing::ValuesIn(rexxtest::kFileFunctions),
                       ::testing::Values(Room{0}, Room{kPage}, Room{4 * kPage}, Room{12 * kPage}),
                       ::testing::Values(Existing{"new target", false},
                                         Existing{"replacing a file", true})),
    rexxtest::RowName());

// A source that opens but whose reads fail: a directory (EISDIR), and
// /proc/self/mem, whose first page is never mapped (EIO).  The first read
// fails: an existing target is left as it was.
struct Unreadable {
    const char* name;
    std::string (*path)();
};

const Unreadable kUnreadable[] = {
    {"a directory", [] { return folder("readfails/a-directory"); }},
    {"proc self mem", [] { return std::string("/proc/self/mem"); }},
};

class SourceWhoseReadsFail
    : public ::testing::TestWithParam<std::tuple<FileFunction, Unreadable>> {};

TEST_P(SourceWhoseReadsFail, LeavesTheTarget)
{
    const auto& [f, unreadable] = GetParam();
    const std::string dir = folder("readfails");
    const std::string source = unreadable.path();
    const std::string target = dir + "/target-" + f.name;
    Faults faults;
    rexxtest::write_file(target, "keep me");
    call_and_check(faults, f, source, target, {"1"}, "source " + source);
    faults.check(rexxtest::read_file(target) == "keep me",
                 std::string(f.name) + ", source " + source + ": the target was touched");
    EXPECT_EQ(faults.count, 0);
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, SourceWhoseReadsFail,
                         ::testing::Combine(::testing::ValuesIn(rexxtest::kFileFunctions),
                                            ::testing::ValuesIn(kUnreadable)),
                         rexxtest::RowName());

// The same with the process at its descriptor limit: the source and the
// target take the last two free descriptors, so that not even /dev/null can
// be opened when the read fails.  The gzip writers still leave the member
// unfinished.  The source is named, and reached through /dev/fd/N open for
// reading and writing, which cannot take the target's place.
struct SourcePath {
    const char* name;
    bool through_fd;
};

class AtTheDescriptorLimit
    : public ::testing::TestWithParam<std::tuple<FileFunction, SourcePath>> {};

TEST_P(AtTheDescriptorLimit, SourceWhoseReadsFailPartWay)
{
    const auto& [f, path] = GetParam();
    const bool through_fd = path.through_fd;
    const std::string dir = folder("fdlimit");
    const Sources src(dir);
    const std::string data = plain_data();
    const int code = in_child([&] {
        Faults faults;
        const int both_ways = ::open(src.plain.c_str(), O_RDWR | O_CLOEXEC);
        const std::string source =
            through_fd ? "/dev/fd/" + std::to_string(both_ways) : src.plain;
        const std::string what = std::string(f.name) + ", source " + source;
        const std::string target = dir + "/target-" + f.name;
        ::unlink(target.c_str());
        // The two lowest free descriptors: the call's source and target.
        const int first = ::open("/dev/null", O_RDONLY), second = ::open("/dev/null", O_RDONLY);
        ::close(first);
        ::close(second);
        rlimit was{}, limit{};
        ::getrlimit(RLIMIT_NOFILE, &was);
        limit = was;
        limit.rlim_cur = static_cast<rlim_t>(second + 1);
        faults.check(::setrlimit(RLIMIT_NOFILE, &limit) == 0, what + ": no limit set");
        const int a = ::open("/dev/null", O_RDONLY), b = ::open("/dev/null", O_RDONLY);
        const bool third = ::open("/dev/null", O_RDONLY) >= 0 || errno != EMFILE;
        faults.check(a >= 0 && b >= 0 && !third, what + ": the limit leaves not two free");
        ::close(a);
        ::close(b);
        faults::Plan plan;
        plan.read_fails_at = kFailsAfter;
        faults::arm(plan);
        faults::follow(both_ways);
        const rexxtest::CallResult r = f.library().call(f.entry, {source, target});
        faults::disarm();
        ::setrlimit(RLIMIT_NOFILE, &was);
        faults.check(r.value == "1", what + ": status '" + r.value + "'");
        const std::string fault = cut_short_member(target, data, kFailsAfter);
        faults.check(fault.empty(), what + ": " + fault);
        faults.check(rexxtest::read_file(src.plain) == data, what + ": the source changed");
        ::close(both_ways);
        return faults.count ? 1 : 0;
    });
    expect_child_clean(code, "");
}

INSTANTIATE_TEST_SUITE_P(
    FileFunctions, AtTheDescriptorLimit,
    ::testing::Combine(::testing::ValuesIn(rexxtest::file_writers()),
                       ::testing::Values(SourcePath{"named", false},
                                         SourcePath{"through dev fd", true})),
    rexxtest::RowName());

// The target names the source's own file: by the same name, through a hard
// link, a symbolic link, and a path that goes round a folder.  Refused with
// "2"; the source keeps every byte.
enum class Route { same_name, hard_link, symbolic_link, round_a_folder };

struct SameFile {
    const char* name;
    Route route;
};

class TargetIsTheSource : public ::testing::TestWithParam<std::tuple<FileFunction, SameFile>> {};

TEST_P(TargetIsTheSource, UnderAnotherPath)
{
    const auto& [f, same] = GetParam();
    const std::string dir = folder("samefile");
    const Sources src(dir);
    const std::string sub = folder("samefile/sub");
    const std::string& source = src.of(f);
    const std::string base = source.substr(source.rfind('/') + 1);
    std::string target = source;
    if (same.route == Route::hard_link || same.route == Route::symbolic_link) {
        target = dir + (same.route == Route::hard_link ? "/hard-" : "/soft-") + base;
        ::unlink(target.c_str());
        if (same.route == Route::hard_link) {
            ASSERT_EQ(::link(source.c_str(), target.c_str()), 0);
        } else {
            ASSERT_EQ(::symlink(source.c_str(), target.c_str()), 0);
        }
    } else if (same.route == Route::round_a_folder) {
        target = sub + "/../" + base;
    }
    Faults faults;
    call_and_check(faults, f, source, target, {"2"}, "target " + target);
    EXPECT_EQ(faults.count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    FileFunctions, TargetIsTheSource,
    ::testing::Combine(::testing::ValuesIn(rexxtest::kFileFunctions),
                       ::testing::Values(SameFile{"same name", Route::same_name},
                                         SameFile{"hard link", Route::hard_link},
                                         SameFile{"symbolic link", Route::symbolic_link},
                                         SameFile{"round a folder", Route::round_a_folder})),
    rexxtest::RowName());

}  // namespace
