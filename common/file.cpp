#include "file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace rexxgz {

bool Descriptor::close()
{
    if (fd_ < 0)
        return true;
    return ::close(release()) == 0;
}

bool read_file_name(const RXSTRING& arg, FileName* name)
{
    const size_t length = arg.strlength;
    if (!arg.strptr || length == SIZE_MAX || std::memchr(arg.strptr, '\0', length))
        return false;
    name->text.reset(static_cast<char*>(std::malloc(length + 1)));
    if (!name->text)
        return false;
    std::memcpy(name->text.get(), arg.strptr, length);
    name->text.get()[length] = '\0';
    return true;
}

bool open_source(const char* name, Descriptor* fd, struct stat* info)
{
    Descriptor opened(::open(name, O_RDONLY | O_CLOEXEC));
    if (!opened.valid() || ::fstat(opened.get(), info) != 0)
        return false;
    fd->reset(opened.release());
    return true;
}

bool open_target(const char* name, const struct stat& source, Descriptor* fd)
{
    // Opened without O_TRUNC: the file is emptied only once it is known not
    // to be the source.  A file this open created is a new inode and passes.
    Descriptor opened(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    struct stat info;
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        if (info.st_dev == source.st_dev && info.st_ino == source.st_ino)
            return false;
        if (::ftruncate(opened.get(), 0) != 0)
            return false;
    }
    fd->reset(opened.release());
    return true;
}

ssize_t read_some(int fd, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool write_all(int fd, const void* buffer, size_t size)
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

}  // namespace rexxgz
