#include "file/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace rexxgz::file_system {

namespace {

// Text that the C library allocated (getcwd, realpath).
struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using SystemText = std::unique_ptr<char, FreeText>;

// Symbolic links followed in one name at most, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// The number N in decimal digits as /proc writes it (no sign, no leading
// zero), or -1.
int descriptor_number(const std::string& digits)
{
    if (digits.empty() || (digits[0] == '0' && digits.size() > 1))
        return -1;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || number > (INT_MAX - 9) / 10)
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the folder `path` (links resolved) lists this process's own
// descriptors: /proc/self/fd, or the fd folder of one of its threads.
bool is_own_descriptor_folder(const std::string& path)
{
    struct stat folder, own;
    if (::stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    if (::stat("/proc/self/fd", &own) == 0 && same_file(folder, own))
        return true;
    // /proc/PID/task/TID/fd, where /proc/thread-self leads.
    const std::string task = "/proc/" + std::to_string(::getpid()) + "/task/";
    if (path.compare(0, task.size(), task) != 0 || path.size() < task.size() + 4 ||
        path.compare(path.size() - 3, 3, "/fd") != 0)
        return false;
    const std::string tid = path.substr(task.size(), path.size() - 3 - task.size());
    return descriptor_number(tid) > 0 && ::stat("/proc/self", &own) == 0 &&
           folder.st_dev == own.st_dev;
}

// The descriptor that `name` reaches, or -1 for an ordinary name.  The
// name is resolved a component at a time, each link read and followed as
// the kernel would, until its last component stands in a folder of this
// process's own descriptors: there the kernel's magic link would open the
// descriptor's file anew, at offset 0 and without O_APPEND.
int stream_number(const char* name)
{
    std::string resolved;
    if (name[0] != '/') {
        SystemText here(::getcwd(nullptr, 0));
        if (!here)
            return -1;
        resolved = here.get();
        if (resolved == "/")
            resolved.clear();
    }
    std::string rest = name;
    int links = 0;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            resolved.erase(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/'));
            continue;
        }
        if (rest.find_first_not_of('/') == std::string::npos &&
            is_own_descriptor_folder(resolved.empty() ? "/" : resolved)) {
            // A trailing slash asks for a folder: an ordinary name then.
            return rest.empty() ? descriptor_number(part) : -1;
        }
        const std::string path = resolved + "/" + part;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            return -1;  // a missing file: nothing reached through it
        if (!S_ISLNK(info.st_mode)) {
            resolved = path;
            continue;
        }
        if (++links > kMaxLinks)
            return -1;
        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(path.c_str(), &target[0], target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return -1;
        target.resize(static_cast<size_t>(length));
        if (target[0] == '/')
            resolved.clear();
        rest = rest.empty() ? target : target + "/" + rest;
    }
    return -1;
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
    if (fd >= 0 && (!identify(fd, &held) || held.volume != made.volume || held.index != made.index)) {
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
