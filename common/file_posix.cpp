#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rexxgz::file_system {

int open_file(const char* name, int access)
{
    return ::open(name, access | O_CLOEXEC, 0666);
}

bool identify(int fd, FileIdentity* identity)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    identity->regular = S_ISREG(info.st_mode);
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
}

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

bool divert_to_null(int fd)
{
    Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    return null.valid() && ::dup3(null.get(), fd, O_CLOEXEC) == fd;
}

}  // namespace rexxgz
