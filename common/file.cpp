#include "file.h"

#include "file/system.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace rexxgz {

namespace {

// One read or write moves at most this many bytes: the C run time of
// Windows counts them in an int.
constexpr size_t kMaxTransfer = INT_MAX;

size_t transfer_size(size_t size) { return size < kMaxTransfer ? size : kMaxTransfer; }

// Opens `name` with `access` (O_RDONLY, or O_WRONLY | O_CREAT): a name of
// one of the process's streams through its descriptor (`*inherited`), any
// other anew.  A file to write is opened with O_EXCL first, so that the call
// knows it made it (`*created`), and need not empty it: the C run time's
// _chsize fails on a full disk even for an empty file.  A name that exists
// is opened as it is; one that went in between, or a link that leads
// nowhere, is created through the links as open(2) does.  Each open is one
// resolution of the name by the system.  The descriptor, or -1.
int open_file(const char* name, int access, bool* inherited, bool* created)
{
    *created = false;
    if (!(access & O_CREAT))
        return file_system::open_name(name, access, inherited);
    int fd = file_system::open_name(name, access | O_EXCL, inherited);
    if (fd >= 0 || errno != EEXIST) {
        *created = fd >= 0 && !*inherited;
        return fd;
    }
    fd = file_system::open_name(name, access & ~O_CREAT, inherited);
    return fd >= 0 || errno != ENOENT || *inherited ? fd
                                                    : file_system::open_name(name, access, inherited);
}

}  // namespace

bool Descriptor::close()
{
    if (fd_ < 0)
        return true;
    // The number is given up before the system call, so a failed close is reported but not
    // retried.
    return ::close(release()) == 0;
}

bool open_source(const char* name, Descriptor* fd, FileIdentity* identity)
{
    bool inherited = false, created = false;
    Descriptor opened(open_file(name, O_RDONLY, &inherited, &created));
    if (!opened.valid() || !file_system::identify(opened.get(), identity))
        return false;
    fd->reset(opened.release());
    return true;
}

bool open_target(const char* name, const FileIdentity& source, Descriptor* fd, FileIdentity* made)
{
    // Opened without O_TRUNC: an existing file is emptied only once it is
    // known not to be the source.  A file this open created is new, hence
    // empty, and is not emptied again: nothing that can fail comes between
    // its creation and `made`.
    bool inherited = false, created = false;
    Descriptor opened(open_file(name, O_WRONLY | O_CREAT, &inherited, &created));
    FileIdentity target;
    if (!opened.valid() || !file_system::identify(opened.get(), &target))
        return false;
    if (target.regular) {
        if (source.regular && target.volume == source.volume && target.index == source.index)
            return false;
        if (!inherited && !created && !file_system::make_empty(opened.get()))
            return false;
    }
    if (made)
        *made = target.regular && !inherited ? target : FileIdentity{};
    fd->reset(opened.release());
    return true;
}

bool finish_target(Descriptor* fd, const char* name, const FileIdentity& made, bool failed)
{
    if (!made.regular)
        return fd->close() && !failed;
    if (!failed) {
        // A close that fails removes the file too: something must keep its
        // identity from being given to another file until that is done.
        Descriptor kept(file_system::hold(name, made));
        if (fd->close())
            return true;
        fd->reset(kept.release());
    }
    file_system::remove_made(name, made, fd);
    return false;
}

ssize_t read_some(int fd, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, transfer_size(size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool write_all(int fd, const void* buffer, size_t size)
{
    const char* next = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = ::write(fd, next, transfer_size(size));
        if (put < 0 && errno == EINTR)
            continue;
        // A count of 0 would otherwise repeat this loop forever.
        if (put <= 0)
            return false;
        // If 4 of 10 bytes were taken, the next pass writes the remaining 6 from offset 4.
        next += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace rexxgz
