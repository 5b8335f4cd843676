// File access of the file functions, on the descriptors that zlib's
// gzdopen() takes over.
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamwick {

int open_source(const char* name)
{
    return ::open(name, O_RDONLY | O_CLOEXEC);
}

int open_target(const char* name, int source_fd)
{
    // Opened without O_TRUNC: the same-file check must come before emptying.
    const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat source, target;
    const bool same = ::fstat(source_fd, &source) != 0 || ::fstat(fd, &target) != 0 ||
                      (source.st_dev == target.st_dev && source.st_ino == target.st_ino);
    // Only regular files are emptied, as O_TRUNC would: devices and pipes
    // cannot be, and need not be.
    if (same || (S_ISREG(target.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ssize_t read_block(int fd, void* buffer, size_t size)
{
    ssize_t got;
    do
        got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

bool write_block(int fd, const void* buffer, size_t size)
{
    const char* next = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = ::write(fd, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        next += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace tamwick
