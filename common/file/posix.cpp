#include "file/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <cstdio>

namespace rexxgz::file_system {

namespace {

// Text that the C library allocated (realpath).
struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using SystemText = std::unique_ptr<char, FreeText>;

// Symbolic links followed in one name at most, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// The number N in the `size` decimal digits at `digits` as /proc writes
// it (no sign, no leading zero), or -1.
int descriptor_number(const char* digits, size_t size)
{
    if (size == 0 || (digits[0] == '0' && size > 1))
        return -1;
    int number = 0;
    for (size_t i = 0; i < size; ++i) {
        if (digits[i] < '0' || digits[i] > '9' || number > (INT_MAX - 9) / 10)
            return -1;
        number = number * 10 + (digits[i] - '0');
    }
    return number;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the folder `path` (links resolved) lists this process's own
// descriptors: /proc/self/fd, or the fd folder of one of its threads.
bool is_own_descriptor_folder(const char* path)
{
    struct stat folder, own;
    if (::stat(path, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    if (::stat("/proc/self/fd", &own) == 0 && same_file(folder, own))
        return true;
    // /proc/PID/task/TID/fd, where /proc/thread-self leads.
    char task[64];
    const int prefix =
        std::snprintf(task, sizeof task, "/proc/%ld/task/", static_cast<long>(::getpid()));
    const size_t length = std::strlen(path);
    if (prefix <= 0 || std::strncmp(path, task, static_cast<size_t>(prefix)) != 0 ||
        length < static_cast<size_t>(prefix) + 4 || std::strcmp(path + length - 3, "/fd") != 0)
        return false;
    const size_t tid = length - 3 - static_cast<size_t>(prefix);
    return descriptor_number(path + prefix, tid) > 0 && ::stat("/proc/self", &own) == 0 &&
           folder.st_dev == own.st_dev;
}

// The descriptor that `name` reaches, or -1 for an ordinary name.  The
// name is resolved a component at a time, each link read and followed as
// the kernel would, until its last component stands in a folder of this
// process's own descriptors: there the kernel's magic link would open the
// descriptor's file anew, at offset 0 and without O_APPEND.  A name too
// long to resolve in PATH_MAX is an ordinary name.
int stream_number(const char* name)
{
    char resolved[PATH_MAX];  // the folders resolved so far, without a final slash
    size_t used = 0;
    if (name[0] != '/') {
        if (!::getcwd(resolved, sizeof resolved))
            return -1;
        used = std::strlen(resolved);
        if (used == 1)
            used = 0;  // the root
    }
    char rest[2 * PATH_MAX];  // what is left to resolve
    const size_t name_length = std::strlen(name);
    if (name_length >= sizeof rest)
        return -1;
    std::memcpy(rest, name, name_length + 1);
    size_t at = 0;
    int links = 0;
    for (;;) {
        while (rest[at] == '/')
            ++at;
        if (rest[at] == '\0')
            return -1;
        size_t end = at;
        while (rest[end] != '\0' && rest[end] != '/')
            ++end;
        const char* part = rest + at;
        const size_t part_length = end - at;
        size_t after = end;
        while (rest[after] == '/')
            ++after;
        if (part_length == 1 && part[0] == '.') {
            at = end;
            continue;
        }
        if (part_length == 2 && part[0] == '.' && part[1] == '.') {
            while (used > 0 && resolved[used - 1] != '/')
                --used;
            if (used > 0)
                --used;
            at = end;
            continue;
        }
        resolved[used] = '\0';
        if (rest[after] == '\0' && is_own_descriptor_folder(used ? resolved : "/")) {
            // A trailing slash asks for a folder: an ordinary name then.
            return end == after ? descriptor_number(part, part_length) : -1;
        }
        if (used + 1 + part_length >= sizeof resolved)
            return -1;
        resolved[used] = '/';
        std::memcpy(resolved + used + 1, part, part_length);
        resolved[used + 1 + part_length] = '\0';
        struct stat info;
        if (::lstat(resolved, &info) != 0)
            return -1;  // a missing file: nothing reached through it
        if (!S_ISLNK(info.st_mode)) {
            used += 1 + part_length;
            at = end;
            continue;
        }
        char target[PATH_MAX];
        const ssize_t target_length = ::readlink(resolved, target, sizeof target);
        if (++links > kMaxLinks || target_length <= 0 ||
            static_cast<size_t>(target_length) >= sizeof target)
            return -1;
        const size_t tail = std::strlen(rest + end);
        if (static_cast<size_t>(target_length) + tail + 1 > sizeof rest)
            return -1;
        std::memmove(rest + target_length, rest + end, tail + 1);
        std::memcpy(rest, target, static_cast<size_t>(target_length));
        at = 0;
        if (target[0] == '/')
            used = 0;
    }
}

// A duplicate of `fd` when it is open for `access` (reading, or writing),
// else -1 with errno EBADF, as a read or write through it would give.
int duplicate_stream(int fd, int access)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    const int mode = flags & O_ACCMODE;
    const bool reads = mode == O_RDONLY || mode == O_RDWR;
    const bool writes = mode == O_WRONLY || mode == O_RDWR;
    if ((flags & O_PATH) || !((access & O_ACCMODE) == O_RDONLY ? reads : writes)) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

// open(2), retried when a signal interrupts it (a FIFO waits for its other
// end).
int open_name(const char* name, int flags)
{
    for (;;) {
        const int fd = ::open(name, flags | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

bool open_stream(const char* name, int access, int* fd)
{
    const int stream = stream_number(name);
    if (stream < 0)
        return false;
    *fd = duplicate_stream(stream, access);
    return true;
}

bool identify(int fd, FileIdentity* identity)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    identity->regular = S_ISREG(info.st_mode);
    identity->rereadable = identity->regular;
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool at_start(int fd) { return ::lseek(fd, 0, SEEK_CUR) == 0; }

bool make_empty(int fd) { return ::ftruncate(fd, 0) == 0; }

namespace {

// The path that the links of `name` lead to, when it reaches the regular
// file `made`, else nothing: a link stays, the file goes.
SystemText path_of(const char* name, const FileIdentity& made)
{
    SystemText path(::realpath(name, nullptr));
    struct stat info;
    if (!path || ::stat(path.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_dev) != made.volume ||
        static_cast<uint64_t>(info.st_ino) != made.index)
        path.reset();
    return path;
}

}  // namespace

int hold(const char* name, const FileIdentity& made)
{
    const SystemText path = path_of(name, made);
    if (!path)
        return -1;
    const int fd = open_name(path.get(), O_PATH);
    FileIdentity held;
    if (fd >= 0 &&
        (!identify(fd, &held) || held.volume != made.volume || held.index != made.index)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void remove_made(const char* name, const FileIdentity& made, Descriptor* fd)
{
    // While `fd` is open the identity is the call's file's alone.  Without
    // one (no hold could be had) the check is made all the same.
    if (made.regular) {
        if (const SystemText path = path_of(name, made))
            ::unlink(path.get());
    }
    fd->close();
}

}  // namespace rexxgz::file_system

namespace rexxgz {

namespace {

bool is_null_device(const struct stat& info)
{
    struct stat null;
    return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           null.st_rdev == info.st_rdev;
}

}  // namespace

bool may_cut_back_target(const char* name)
{
    struct stat info;
    const int stream = file_system::stream_number(name);
    if (stream >= 0)
        return ::fstat(stream, &info) == 0 && is_null_device(info);
    if (::stat(name, &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) || is_null_device(info);
}

bool keeps_nothing(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && is_null_device(info);
}

ssize_t read_at(int fd, void* buffer, size_t size, int64_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool set_position(int fd, int64_t offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool cut_back(int fd, int64_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && set_position(fd, size);
}

}  // namespace rexxgz
