#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace rexxgz::file_system {

namespace {

// The names of the process's own streams: each stands for the descriptor
// `fd`, or for the one whose number follows it (`fd` -1).
constexpr struct {
    const char* name;
    int fd;
} kStreamNames[] = {{"/dev/stdin", 0},  {"/dev/stdout", 1},       {"/dev/stderr", 2},
                    {"/dev/fd/", -1},   {"/proc/self/fd/", -1}};

// The number N in decimal digits as /proc writes it (no sign, no leading
// zero), or -1.
int descriptor_number(const char* digits)
{
    if (*digits == '\0' || (digits[0] == '0' && digits[1] != '\0'))
        return -1;
    int number = 0;
    for (; *digits; ++digits) {
        if (*digits < '0' || *digits > '9' || number > (INT_MAX - 9) / 10)
            return -1;
        number = number * 10 + (*digits - '0');
    }
    return number;
}

// The descriptor that `name` stands for when it names one of the process's
// own streams, else -1.
int stream_number(const char* name)
{
    for (const auto& stream : kStreamNames) {
        const size_t length = std::strlen(stream.name);
        if (stream.fd >= 0 && std::strcmp(name, stream.name) == 0)
            return stream.fd;
        if (stream.fd < 0 && std::strncmp(name, stream.name, length) == 0)
            return descriptor_number(name + length);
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

int open_file(const char* name, int access, bool* inherited)
{
    const int stream = stream_number(name);
    *inherited = stream >= 0;
    if (*inherited)
        return duplicate_stream(stream, access);
    return ::open(name, access | O_CLOEXEC, 0666);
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

}  // namespace rexxgz::file_system

namespace rexxgz {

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

void remove_target(const char* name, const FileIdentity& made)
{
    if (!made.regular)
        return;
    // The path the links lead to, so that the file goes and a link to it,
    // which this call did not make, stays.
    std::unique_ptr<char, Free> path(::realpath(name, nullptr));
    struct stat info;
    if (path && ::stat(path.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_dev) == made.volume &&
        static_cast<uint64_t>(info.st_ino) == made.index)
        ::unlink(path.get());
}

}  // namespace rexxgz
