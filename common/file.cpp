/*
 * Opens the source and target files and moves their bytes, leaving what differs between systems to
 * file_system. Both open functions keep the new descriptor in a local Descriptor and hand it over
 * only after the last check, so a failure leaves the caller's `fd` unchanged. The source has to be
 * opened first, because open_target compares identities before it empties anything.
 */
#include "file.h"

#include "file_system.h"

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

}  // namespace

bool Descriptor::close()
{
    if (fd_ < 0)
        return true;
    // The number is given up before the system call, so a failed close is reported but not
    // retried.
    return ::close(release()) == 0;
}

bool read_file_name(const RXSTRING& arg, FileName* name)
{
    const size_t length = arg.strlength;
    // At SIZE_MAX, `length + 1` would wrap to 0 and the copy would overrun the block. An empty,
    // non-null argument passes and gives an empty name.
    if (!arg.strptr || length == SIZE_MAX || std::memchr(arg.strptr, '\0', length))
        return false;
    name->text.reset(static_cast<char*>(std::malloc(length + 1)));
    if (!name->text)
        return false;
    std::memcpy(name->text.get(), arg.strptr, length);
    name->text.get()[length] = '\0';
    return true;
}

bool open_source(const char* name, Descriptor* fd, FileIdentity* identity)
{
    bool inherited = false;
    Descriptor opened(file_system::open_file(name, O_RDONLY, &inherited));
    if (!opened.valid() || !file_system::identify(opened.get(), identity))
        return false;
    // identify() marks every regular file rereadable; a duplicated stream standing at offset 100,
    // say, loses the mark here.
    if (inherited)
        identity->rereadable = identity->regular && file_system::at_start(opened.get());
    fd->reset(opened.release());
    return true;
}

bool open_target(const char* name, const FileIdentity& source, Descriptor* fd, FileIdentity* made)
{
    // Opened without O_TRUNC: the file is emptied only once it is known not
    // to be the source.  A file this open created is a new file and passes.
    bool inherited = false;
    Descriptor opened(file_system::open_file(name, O_WRONLY | O_CREAT, &inherited));
    FileIdentity target;
    if (!opened.valid() || !file_system::identify(opened.get(), &target))
        return false;
    if (target.regular) {
        if (source.regular && target.volume == source.volume && target.index == source.index)
            return false;
        if (!inherited && !file_system::make_empty(opened.get()))
            return false;
    }
    // A blank identity makes remove_target do nothing, so an inherited stream's file is never
    // deleted.
    if (made)
        *made = target.regular && !inherited ? target : FileIdentity{};
    fd->reset(opened.release());
    return true;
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
