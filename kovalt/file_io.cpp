#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kovalt {

bool open_source(const RXSTRING& arg, Fd* fd, struct stat* info)
{
    std::string name;
    if (!file_name(arg, &name))
        return false;
    Fd opened(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened.valid() || ::fstat(opened.get(), info) != 0)
        return false;
    fd->reset(opened.release());
    return true;
}

bool open_target(const RXSTRING& arg, const struct stat& source, Fd* fd)
{
    std::string name;
    if (!file_name(arg, &name))
        return false;
    // Opened without O_TRUNC: the file is emptied only once it is known not
    // to be the source.  A file this open created is a new inode and passes.
    Fd opened(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    struct stat info;
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0)
        return false;
    if (info.st_dev == source.st_dev && info.st_ino == source.st_ino)
        return false;
    // Devices and pipes have nothing to empty (O_TRUNC ignores them too).
    if (S_ISREG(info.st_mode) && ::ftruncate(opened.get(), 0) != 0)
        return false;
    fd->reset(opened.release());
    return true;
}

ssize_t read_some(int fd, void* buf, size_t size)
{
    for (;;) {
        ssize_t got = ::read(fd, buf, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool write_all(int fd, const void* buf, size_t size)
{
    const char* p = static_cast<const char*>(buf);
    while (size > 0) {
        ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace kovalt
