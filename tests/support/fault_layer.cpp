/*
 * Defines libc's file calls under their own symbol names, so that a program linked with it reaches
 * these first, and each passes on to the next definition, found with dlsym. An open or a
 * descriptor copy made while armed goes to the real call, then to opened(), which records it and
 * adds the file to a table keyed by device and inode. Reads, writes, closes and truncations look
 * their descriptor up in that table and apply the plan's faults on a match. Removals and renames
 * consult only the plan. arm() must come before the calls under test, and disarm() hands back what
 * was counted.
 */
#include "fault_layer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>

namespace faults {
namespace {

// A file opened while armed: its identity, and whether it was opened with
// write access (only those have their close fail).
struct Followed {
    // Device and inode together name the file whatever descriptor or path leads to it, which is
    // how a duplicate descriptor finds the same entry.
    dev_t dev;
    ino_t ino;
    bool writes;
    // Empty for a file added by follow(), until an open for writing supplies a name.
    std::string path;  // as it was opened
};

// Closing a file does not free its slot; only arm() empties the table. Once 64 distinct files are
// in it, further opens are still reported but their files get no faults.
constexpr size_t kMaxFollowed = 64;

// Only the flag is atomic. The plan, the report, the table and the counters have no lock, so one
// thread at a time may make calls while armed.
struct State {
    std::atomic<bool> armed{false};
    Plan plan;
    Report report;
    Followed followed[kMaxFollowed];
    size_t followed_count = 0;
    unsigned reads = 0, writes = 0;  // calls on followed files so far
};

State& state()
{
    // Built at the first call, so an interposed call made by some other static initialiser still
    // finds it ready.
    static State s;
    return s;
}

template <typename F>
F real(const char* name)
{
    // RTLD_NEXT searches the objects after this one, so the lookup passes over the wrapper of the
    // same name. Calling the plain name from inside its wrapper would recurse.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The followed file open on `fd`, or null.
Followed* followed(int fd)
{
    State& s = state();
    if (!s.armed.load())
        return nullptr;
    struct stat st;
    // fstat is not interposed here, so this lookup cannot re-enter the layer.
    if (::fstat(fd, &st) != 0)
        return nullptr;
    for (size_t i = 0; i < s.followed_count; ++i)
        if (s.followed[i].dev == st.st_dev && s.followed[i].ino == st.st_ino)
            return &s.followed[i];
    return nullptr;
}

void note_cloexec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    // A negative result means the descriptor is not open, which is not counted as inheritable.
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ++state().report.inheritable_seen;
}

// Notes an open that gave `fd` and follows its file.
int opened(const char* path, int flags, int fd)
{
    State& s = state();
    if (!s.armed.load())
        return fd;
    // Recorded before the descriptor is looked at, so an open that failed (fd negative) is
    // reported too, though nothing is followed for it.
    s.report.opens.push_back(Open{path ? path : "", flags});
    // A file looked at first (O_PATH) and opened for writing after is
    // followed as one that writes.
    const bool writes = !(flags & O_PATH) && (flags & O_ACCMODE) != O_RDONLY;
    struct stat st;
    if (Followed* known = fd >= 0 ? followed(fd) : nullptr) {
        // Write access is only ever added: a file opened for reading and then for writing counts
        // as writing, and a later read-only open does not undo that. The first recorded path
        // stays.
        known->writes = known->writes || writes;
        if (writes && known->path.empty())
            known->path = path ? path : "";
    } else if (fd >= 0 && ::fstat(fd, &st) == 0 && s.followed_count < kMaxFollowed) {
        s.followed[s.followed_count++] = Followed{st.st_dev, st.st_ino, writes, path ? path : ""};
    }
    return fd;
}

bool eintr_now(Eintr mode, unsigned call)
{
    // Calls are numbered from 0, so every_other fails calls 0, 2, 4. A retry straight after a
    // failure gets an odd number and goes through, so a correct retry loop always advances.
    return (mode == Eintr::once && call == 0) || (mode == Eintr::every_other && call % 2 == 0);
}

// A count in [1, size - 1] that varies from call to call.
size_t cut_short(size_t size, unsigned call)
{
    // For size 10, call 0 gives 1, call 1 gives 1 + 7919 % 9 = 9 and call 2 gives 1 + 15838 % 9 =
    // 8. The result is never 0, because a read of 0 bytes would look like the end of the file.
    return size > 1 ? 1 + (static_cast<size_t>(call) * 7919u) % (size - 1) : size;
}

// The size a read (at `at`) or a write of `size` bytes may move, or -1
// with errno set: the plan's faults for that call.
ssize_t plan_call(int fd, size_t size, bool reading, off_t at = 0)
{
    if (!followed(fd))
        return static_cast<ssize_t>(size);
    State& s = state();
    note_cloexec(fd);
    // Reads and writes are numbered separately, across all followed files together, and a call
    // that then fails with EINTR has used up its number.
    const unsigned call = reading ? s.reads++ : s.writes++;
    if (eintr_now(reading ? s.plan.read_eintr : s.plan.write_eintr, call)) {
        ++s.report.eintr_given;
        errno = EINTR;
        return -1;
    }
    if (reading && s.plan.read_fails_at >= 0) {
        // With read_fails_at 100, a read of 64 bytes at offset 80 is cut to 20, and the next one,
        // at offset 100, fails with EIO.
        if (at >= s.plan.read_fails_at) {
            errno = EIO;
            return -1;
        }
        size = std::min(size, static_cast<size_t>(s.plan.read_fails_at - at));
    }
    // Applied after the cap above, so both can shorten one read. A call for a single byte cannot
    // be shortened and is not counted.
    if ((reading ? s.plan.short_reads : s.plan.short_writes) && size > 1) {
        size = cut_short(size, call);
        ++s.report.short_given;
    }
    return static_cast<ssize_t>(size);
}

// Moving by 0 from the current place only reports it. A pipe has no position and gives -1, which
// never counts as having reached read_fails_at.
off_t position(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

mode_t mode_argument(int flags, va_list args)
{
    // O_TMPFILE is made of several bits, one of them O_DIRECTORY, so the whole mask is compared.
    // The mode is read only when the flags call for one, since the caller may have passed none
    // otherwise.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// A copy of a descriptor made while armed counts as an open, named by the
// descriptor copied, with O_CLOEXEC where the copy has it; its file is
// followed from then on.
int copied(int from, int fd, bool cloexec)
{
    if (fd < 0)
        return fd;
    const std::string name = "a copy of descriptor " + std::to_string(from);
    // F_GETFL reports the access mode but not close-on-exec, which belongs to the descriptor, so
    // the caller says whether to add it.
    return opened(name.c_str(), (cloexec ? O_CLOEXEC : 0) | ::fcntl(fd, F_GETFL), fd);
}

// fcntl with the argument that `cmd` takes, an int or a pointer alike
// passed on as a pointer-sized word.
int fcntl_through(const char* symbol, int fd, int cmd, va_list args)
{
    // Looked up on each call rather than kept in a static, because two symbols share this
    // function.
    const auto next = real<int (*)(int, int, ...)>(symbol);
    void* arg = va_arg(args, void*);
    const int rc = next(fd, cmd, arg);
    if (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)
        return faults::copied(fd, rc, cmd == F_DUPFD_CLOEXEC);
    return rc;
}

}  // namespace

void arm(const Plan& plan)
{
    State& s = state();
    s.plan = plan;
    s.report = Report{};
    s.followed_count = 0;
    s.reads = s.writes = 0;
    // Set last, so that no wrapper acts on a half-reset state.
    s.armed.store(true);
}

void follow(int fd)
{
    State& s = state();
    struct stat st;
    // Has an effect only after arm(), which empties the table. The file is entered as one that
    // writes, but fl_close still checks the access mode of the descriptor itself.
    if (::fstat(fd, &st) == 0 && s.followed_count < kMaxFollowed && !followed(fd))
        s.followed[s.followed_count++] = Followed{st.st_dev, st.st_ino, true, ""};
}

Report disarm()
{
    State& s = state();
    // From here followed() answers null, so the entries left in the table do nothing until the
    // next arm() clears them.
    s.armed.store(false);
    Report r = s.report;
    s.report = Report{};
    return r;
}

}  // namespace faults

// The interposed calls.  Each is defined under its symbol's own name, so
// that the headers' redirections (open to open64 in a 32-bit build with
// 64-bit offsets) change nothing here.
extern "C" {

// The symbol names sit on separate declarations because GCC accepts no asm label on a function
// definition.
ssize_t fl_read(int, void*, size_t) __asm__("read");
ssize_t fl_read_chk(int, void*, size_t, size_t) __asm__("__read_chk");
ssize_t fl_pread(int, void*, size_t, long) __asm__("pread");
ssize_t fl_pread64(int, void*, size_t, long long) __asm__("pread64");
ssize_t fl_write(int, const void*, size_t) __asm__("write");
int fl_close(int) __asm__("close");
int fl_ftruncate(int, long) __asm__("ftruncate");
int fl_ftruncate64(int, long long) __asm__("ftruncate64");
int fl_open(const char*, int, ...) __asm__("open");
int fl_open64(const char*, int, ...) __asm__("open64");
int fl_openat(int, const char*, int, ...) __asm__("openat");
int fl_openat64(int, const char*, int, ...) __asm__("openat64");
int fl_open_2(const char*, int) __asm__("__open_2");
int fl_open64_2(const char*, int) __asm__("__open64_2");
long fl_syscall(long, ...) __asm__("syscall");
int fl_fcntl(int, int, ...) __asm__("fcntl");
int fl_fcntl64(int, int, ...) __asm__("fcntl64");
int fl_dup(int) __asm__("dup");
int fl_dup2(int, int) __asm__("dup2");
int fl_dup3(int, int, int) __asm__("dup3");
int fl_unlink(const char*) __asm__("unlink");
int fl_unlinkat(int, const char*, int) __asm__("unlinkat");
int fl_rename(const char*, const char*) __asm__("rename");
int fl_renameat(int, const char*, int, const char*) __asm__("renameat");
int fl_renameat2(int, const char*, int, const char*, unsigned) __asm__("renameat2");

ssize_t fl_read(int fd, void* buffer, size_t size)
{
    static const auto next = faults::real<ssize_t (*)(int, void*, size_t)>("read");
    // The position is taken before the read, since the plan decides by the offset at which the
    // read would start. On a fault errno is already set and the real read is not made.
    const ssize_t allowed = faults::plan_call(fd, size, true, faults::position(fd));
    return allowed < 0 ? -1 : next(fd, buffer, static_cast<size_t>(allowed));
}

ssize_t fl_read_chk(int fd, void* buffer, size_t size, size_t room)
{
    static const auto next = faults::real<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    const ssize_t allowed = faults::plan_call(fd, size, true, faults::position(fd));
    // The buffer's size goes on unchanged, so that libc still makes its own check against it.
    return allowed < 0 ? -1 : next(fd, buffer, static_cast<size_t>(allowed), room);
}

ssize_t fl_pread(int fd, void* buffer, size_t size, long offset)
{
    static const auto next = faults::real<ssize_t (*)(int, void*, size_t, long)>("pread");
    // The offset comes from the argument; the descriptor's own position plays no part in a pread.
    const ssize_t allowed = faults::plan_call(fd, size, true, static_cast<off_t>(offset));
    return allowed < 0 ? -1 : next(fd, buffer, static_cast<size_t>(allowed), offset);
}

ssize_t fl_pread64(int fd, void* buffer, size_t size, long long offset)
{
    static const auto next = faults::real<ssize_t (*)(int, void*, size_t, long long)>("pread64");
    const ssize_t allowed = faults::plan_call(fd, size, true, static_cast<off_t>(offset));
    return allowed < 0 ? -1 : next(fd, buffer, static_cast<size_t>(allowed), offset);
}

ssize_t fl_write(int fd, const void* buffer, size_t size)
{
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t allowed = faults::plan_call(fd, size, false);
    return allowed < 0 ? -1 : next(fd, buffer, static_cast<size_t>(allowed));
}

// A file of kOtherFile's bytes made as `entry` of `folder` (a name not
// there yet) by another process: false when it could not be made.
bool make_other_file(int folder, const char* entry)
{
    // The real calls keep this file out of the report and the table, since it stands for another
    // process's work. O_EXCL makes the creation fail if the name is already there.
    static const auto open_real = faults::real<int (*)(int, const char*, int, ...)>("openat");
    static const auto close_real = faults::real<int (*)(int)>("close");
    const int fd = open_real(folder, entry, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    (void)!::write(fd, faults::kOtherFile, std::strlen(faults::kOtherFile));
    // The new file may have been given a followed file's freed inode number, and fl_close would
    // then treat it as the file under test.
    close_real(fd);
    return true;
}

// Another process's file at `path`, made at once after the call's went.
void take_name(const std::string& path)
{
    static const auto unlink_real = faults::real<int (*)(const char*)>("unlink");
    // The result is ignored: if the name is still there, O_EXCL stops the creation and names_taken
    // does not rise.
    unlink_real(path.c_str());
    if (make_other_file(AT_FDCWD, path.c_str()))
        ++faults::state().report.names_taken;
}

int fl_close(int fd)
{
    static const auto next = faults::real<int (*)(int)>("close");
    static const auto truncate_real = faults::real<int (*)(int, long long)>("ftruncate64");
    // Looked up before the real close, because afterwards the descriptor no longer leads to the
    // file.
    const faults::Followed* file = faults::followed(fd);
    if (!file)
        return next(fd);
    faults::note_cloexec(fd);
    // Only a descriptor that writes loses data at its close; one that merely
    // keeps the file (O_PATH) closes as ever.
    const int flags = ::fcntl(fd, F_GETFL);
    const faults::Plan& plan = faults::state().plan;
    // Both the file and this descriptor must be open for writing: a read-only descriptor of a file
    // that was written elsewhere closes normally.
    if (!file->writes || !(plan.close_fails || plan.name_taken_at_close) || flags < 0 ||
        (flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY)
        return next(fd);
    if (!plan.close_fails) {
        const int rc = next(fd);
        take_name(file->path);
        return rc;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A file of 1001 bytes keeps 500. The real ftruncate is used so that truncate_fails cannot
        // interfere.
        [[maybe_unused]] const int cut = truncate_real(fd, st.st_size / 2);
    }
    // The descriptor is really released although the caller is told -1, so closing it again would
    // hit a number that may have been reused.
    next(fd);
    ++faults::state().report.closes_failed;
    if (plan.name_taken_at_close)
        take_name(file->path);
    // Set last, because the calls above may change errno.
    errno = EIO;
    return -1;
}

// True when the plan fails this ftruncate.
bool truncate_fails(int fd)
{
    // Applies to a followed file however it was opened, and the file keeps its size because the
    // real call is not made.
    if (!faults::followed(fd) || !faults::state().plan.truncate_fails)
        return false;
    ++faults::state().report.truncates_failed;
    errno = ENOSPC;
    return true;
}

int fl_ftruncate(int fd, long size)
{
    static const auto next = faults::real<int (*)(int, long)>("ftruncate");
    return truncate_fails(fd) ? -1 : next(fd, size);
}

int fl_ftruncate64(int fd, long long size)
{
    static const auto next = faults::real<int (*)(int, long long)>("ftruncate64");
    return truncate_fails(fd) ? -1 : next(fd, size);
}

int fl_open(const char* path, int flags, ...)
{
    static const auto next = faults::real<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = faults::mode_argument(flags, args);
    va_end(args);
    // The real open runs first, as an argument, and opened() returns its descriptor unchanged.
    return faults::opened(path, flags, next(path, flags, mode));
}

int fl_open64(const char* path, int flags, ...)
{
    static const auto next = faults::real<int (*)(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = faults::mode_argument(flags, args);
    va_end(args);
    return faults::opened(path, flags, next(path, flags, mode));
}

int fl_openat(int dir, const char* path, int flags, ...)
{
    static const auto next = faults::real<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = faults::mode_argument(flags, args);
    va_end(args);
    return faults::opened(path, flags, next(dir, path, flags, mode));
}

int fl_openat64(int dir, const char* path, int flags, ...)
{
    static const auto next = faults::real<int (*)(int, const char*, int, ...)>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = faults::mode_argument(flags, args);
    va_end(args);
    return faults::opened(path, flags, next(dir, path, flags, mode));
}

int fl_open_2(const char* path, int flags)
{
    // The fortified form of a two-argument open. It has no mode to pass on, as libc refuses flags
    // here that would need one.
    static const auto next = faults::real<int (*)(const char*, int)>("__open_2");
    return faults::opened(path, flags, next(path, flags));
}

int fl_open64_2(const char* path, int flags)
{
    static const auto next = faults::real<int (*)(const char*, int)>("__open64_2");
    return faults::opened(path, flags, next(path, flags));
}

// openat2, which glibc reaches only through syscall(2).  Every system call
// takes at most six arguments, passed on as they came.
long fl_syscall(long number, ...)
{
    static const auto next = faults::real<long (*)(long, ...)>("syscall");
    va_list args;
    va_start(args, number);
    long a[6];
    for (long& arg : a)
        arg = va_arg(args, long);
    va_end(args);
    const long rc = next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    // Only a successful openat2 is recorded, unlike the open wrappers. Other raw system calls pass
    // through without faults or records.
    if (number == SYS_openat2 && rc >= 0) {
        const auto* how = reinterpret_cast<const open_how*>(a[2]);
        faults::opened(reinterpret_cast<const char*>(a[1]), static_cast<int>(how->flags),
                       static_cast<int>(rc));
    }
    return rc;
}

int fl_fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    const int rc = faults::fcntl_through("fcntl", fd, cmd, args);
    va_end(args);
    return rc;
}

int fl_fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    const int rc = faults::fcntl_through("fcntl64", fd, cmd, args);
    va_end(args);
    return rc;
}

int fl_dup(int fd)
{
    static const auto next = faults::real<int (*)(int)>("dup");
    // dup never gives the copy close-on-exec, whatever the original has.
    return faults::copied(fd, next(fd), false);
}

int fl_dup2(int fd, int to)
{
    static const auto next = faults::real<int (*)(int, int)>("dup2");
    return faults::copied(fd, next(fd, to), false);
}

int fl_dup3(int fd, int to, int flags)
{
    static const auto next = faults::real<int (*)(int, int, int)>("dup3");
    return faults::copied(fd, next(fd, to, flags), (flags & O_CLOEXEC) != 0);
}

// Another process's file renamed onto `entry` of `folder`, once, before
// the call removes that name or renames it away.
void take_name_before_removal(int folder, const char* entry)
{
    // The interposed unlinkat would come back here before names_taken has risen, and so recurse
    // without end.
    static const auto unlink_real = faults::real<int (*)(int, const char*, int)>("unlinkat");
    static const auto rename_real = faults::real<int (*)(int, const char*, int, const char*)>("renameat");
    faults::State& s = faults::state();
    // Any name counts, not just those of followed files. A name already taken at a close also
    // raises names_taken, and then nothing happens here.
    if (!s.armed.load() || !s.plan.name_taken_at_removal || s.report.names_taken > 0)
        return;
    // The spare is made in the same folder, "a.gz.other" for "a.gz", so that one rename replaces
    // the entry and the name is never absent in between.
    const std::string spare = std::string(entry) + ".other";
    // Clears a leftover spare, which would make the exclusive creation fail.
    unlink_real(folder, spare.c_str(), 0);
    if (make_other_file(folder, spare.c_str()) &&
        rename_real(folder, spare.c_str(), folder, entry) == 0)
        ++s.report.names_taken;
}

int fl_unlink(const char* path)
{
    static const auto next = faults::real<int (*)(const char*)>("unlink");
    take_name_before_removal(AT_FDCWD, path);
    // When the name has been taken, this removes the other process's file, as it would in a real
    // race.
    return next(path);
}

int fl_unlinkat(int folder, const char* entry, int flags)
{
    static const auto next = faults::real<int (*)(int, const char*, int)>("unlinkat");
    take_name_before_removal(folder, entry);
    return next(folder, entry, flags);
}

int fl_rename(const char* from, const char* to)
{
    static const auto next = faults::real<int (*)(const char*, const char*)>("rename");
    // Only the name being moved away is taken over, not the destination.
    take_name_before_removal(AT_FDCWD, from);
    return next(from, to);
}

int fl_renameat(int from_folder, const char* from, int to_folder, const char* to)
{
    static const auto next = faults::real<int (*)(int, const char*, int, const char*)>("renameat");
    take_name_before_removal(from_folder, from);
    return next(from_folder, from, to_folder, to);
}

int fl_renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags)
{
    static const auto next =
        faults::real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    take_name_before_removal(from_folder, from);
    return next(from_folder, from, to_folder, to, flags);
}

}  // extern "C"
