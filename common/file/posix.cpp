#include "file/system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rexxgz::file_system {

namespace {

// Symbolic links followed in one name at most: the kernel's own limit
// (MAXSYMLINKS), magic links of /proc and the last component's included,
// so that a name gives ELOOP here exactly where open(2) gives it.
constexpr int kMaxLinks = 40;

// Calls `call` again while a signal interrupts it.
template <typename Call>
auto retried(Call call)
{
    for (;;) {
        const auto rc = call();
        if (rc >= 0 || errno != EINTR)
            return rc;
    }
}

// openat(2) of `entry` in `folder`, close-on-exec.
int open_at(int folder, const char* entry, int flags)
{
    return retried([&] { return ::openat(folder, entry, flags | O_CLOEXEC, 0666); });
}

// openat2(2) with RESOLVE_NO_MAGICLINKS: open(2), but ELOOP where the name
// passes through a magic link of /proc (/proc/self/fd/1, /proc/self/cwd),
// through which the kernel would open a descriptor's file anew.  ENOSYS
// before Linux 5.6.  glibc has no wrapper for it, nor adds O_LARGEFILE as
// its open does in a 32-bit process; openat2 refuses it with O_PATH.
int open_without_magic(int folder, const char* name, int flags)
{
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | ((flags & O_PATH) ? 0 : O_LARGEFILE));
    how.mode = (flags & O_CREAT) ? 0666 : 0;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(
        retried([&] { return ::syscall(SYS_openat2, folder, name, &how, sizeof how); }));
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The number N that `text` spells as /proc writes a descriptor's number (no
// sign, no leading zero, no more than an int), or -1.
int descriptor_number(const char* text)
{
    if (text[0] == '\0' || (text[0] == '0' && text[1] != '\0'))
        return -1;
    int number = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || number > (INT_MAX - (*c - '0')) / 10)
            return -1;
        number = number * 10 + (*c - '0');
    }
    return number;
}

// A duplicate of `fd`, close-on-exec, when it is open for `access`
// (reading, writing, or O_PATH: either), else -1 with errno EBADF, as a
// read or write through it would give.
int duplicate_stream(int fd, int access)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    const int mode = flags & O_ACCMODE;
    const bool reads = mode == O_RDONLY || mode == O_RDWR;
    const bool writes = mode == O_WRONLY || mode == O_RDWR;
    const bool wanted = (access & O_PATH)                  ? true
                        : (access & O_ACCMODE) == O_RDONLY ? reads
                                                           : writes;
    if ((flags & O_PATH) || !wanted) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// The magic link `entry` of the /proc folder `folder` as one of this
// process's own descriptors: a duplicate of the descriptor whose open file
// it reaches (fstat identity), where that is the descriptor it names by
// number (fd/N, in any mount of /proc and for any of its threads) or a
// standard stream.  Any other magic link (another process's descriptor, a
// program, a working folder) might still reach one of the process's
// descriptors, which no call can tell: ELOOP, so that nothing is opened
// anew.
int own_descriptor(int folder, const char* entry, int access)
{
    struct stat reached, held;
    if (::fstatat(folder, entry, &reached, 0) != 0)
        return -1;
    const int candidates[] = {descriptor_number(entry), 0, 1, 2};
    for (const int fd : candidates) {
        if (fd >= 0 && ::fstat(fd, &held) == 0 && same_file(reached, held))
            return duplicate_stream(fd, access);
    }
    errno = ELOOP;
    return -1;
}

// Whether the link `entry` of `folder` is a magic link, one that the kernel
// follows to an open file rather than through its text: 1, 0, or -1 on
// failure.  Only /proc has them (told by its file system, not by where it
// is mounted).  Where openat2 is missing the kernel cannot be asked, and
// every link of /proc counts as magic: it is then followed by the kernel
// within a name, and ends one only where it is one of the process's own
// descriptors.
int magic_link(int folder, const char* entry)
{
    struct statfs fs;
    if (::fstatfs(folder, &fs) != 0)
        return -1;
    if (fs.f_type != PROC_SUPER_MAGIC)
        return 0;
    const int fd = open_without_magic(folder, entry, O_PATH);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ELOOP || errno == ENOSYS || errno == EPERM ? 1 : -1;
}

// Text that malloc allocated.
struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// A copy of `size` bytes at `a`, then the text `b`; null without memory.
Text joined(const char* a, size_t size, const char* b)
{
    const size_t rest = std::strlen(b);
    if (size > SIZE_MAX - 1 - rest)
        return Text();
    Text text(static_cast<char*>(std::malloc(size + rest + 1)));
    if (text) {
        std::memcpy(text.get(), a, size);
        std::memcpy(text.get() + size, b, rest + 1);
    }
    return text;
}

// Where a name's resolution ends: the folder its last component stands in,
// and that component (links followed), for removing the file there.
struct Place {
    Descriptor folder;
    Text entry;
};

// The walk resolves `name` a component at a time from folder descriptors
// (O_PATH), as the kernel does, so that no name is too long for it: each
// component is looked up with O_NOFOLLOW in the folder that the one before
// it opened, an ordinary link is read (readlinkat) and its text put in its
// place, and a magic link within the name is followed by the kernel.  The
// last component is opened from the same folder descriptor, with
// O_NOFOLLOW: a link found there is read and followed in turn, and a magic
// link there is the process's own descriptor or nothing.  A trailing slash
// asks for a folder, as "/." does.  Every step is the kernel's, with the
// kernel's checks (search permission, ENOTDIR, ENOENT, ELOOP).  With
// `place`, the last component is only found (O_PATH), and `place` says
// where it stands; a magic link there has no place.
int walk(const char* name, int flags, bool* inherited, Place* place)
{
    if (name[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    Text rest(joined(name, std::strlen(name), ""));
    if (!rest) {
        errno = ENOMEM;
        return -1;
    }
    Descriptor folder;
    size_t at = 0;  // the next component in `rest`
    bool restart = true;
    int links = 0;
    for (;;) {
        char* text = rest.get();
        if (restart) {
            folder.reset(open_at(AT_FDCWD, text[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY));
            if (!folder.valid())
                return -1;
            at = 0;
            restart = false;
        }
        while (text[at] == '/')
            ++at;
        size_t end = at;
        while (text[end] != '\0' && text[end] != '/')
            ++end;
        const bool last = text[end] == '\0';
        // The component as a string of its own: its slash, if any, put back
        // below.
        char* entry = at == end ? const_cast<char*>(".") : text + at;
        const char kept = text[end];
        text[end] = '\0';
        const int how = last ? (place ? O_PATH : flags) : O_PATH;
        Descriptor opened(open_at(folder.get(), entry, how | O_NOFOLLOW));
        struct stat info;
        bool is_link = !opened.valid() && errno == ELOOP;
        if (opened.valid() && (how & O_PATH)) {
            if (::fstat(opened.get(), &info) != 0) {
                text[end] = kept;
                return -1;
            }
            is_link = S_ISLNK(info.st_mode);
        }
        if (!opened.valid() && !is_link) {
            text[end] = kept;
            return -1;
        }
        if (!is_link) {
            if (last) {
                if (place) {
                    place->folder.reset(folder.release());
                    place->entry = joined(entry, std::strlen(entry), "");
                    if (!place->entry) {
                        errno = ENOMEM;
                        return -1;
                    }
                }
                return opened.release();
            }
            text[end] = kept;
            folder.reset(opened.release());
            at = end;
            continue;
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return -1;
        }
        // The link's text, read from the link looked up just now, or from
        // the entry when the last component's open refused it; the link's
        // descriptor is closed before the next is taken, so that the walk
        // holds two at most.
        char target[PATH_MAX];
        const ssize_t size =
            opened.valid() ? ::readlinkat(opened.get(), "", target, sizeof target)
                           : ::readlinkat(folder.get(), entry, target, sizeof target);
        const int read_error = errno;
        opened.reset(-1);
        const int magic = magic_link(folder.get(), entry);
        if (magic < 0) {
            text[end] = kept;
            return -1;
        }
        if (magic && last) {
            if (place) {
                errno = ELOOP;
                return -1;
            }
            *inherited = true;
            return own_descriptor(folder.get(), entry, flags);
        }
        if (magic) {
            folder.reset(open_at(folder.get(), entry, O_PATH));
            text[end] = kept;
            if (!folder.valid())
                return -1;
            at = end;
            continue;
        }
        // An ordinary link: its text takes its place, and the walk goes on
        // from the folder it stood in, or from the root.
        text[end] = kept;
        if (size < 0 && read_error == EINVAL)
            continue;  // no longer a link: looked up again, counted
        if (size <= 0 || static_cast<size_t>(size) >= sizeof target) {
            errno = size < 0 ? read_error : size == 0 ? ENOENT : ENAMETOOLONG;
            return -1;
        }
        Text next(joined(target, static_cast<size_t>(size), text + end));
        if (!next) {
            errno = ENOMEM;
            return -1;
        }
        rest = std::move(next);
        at = 0;
        restart = target[0] == '/';
    }
}

// The kernel's resolution of `name`: openat2 without magic links first,
// one call for every ordinary name; the walk where that call meets a magic
// link (or is missing, or refused by a filter), or where the caller wants
// the name's place.
int resolve(const char* name, int flags, bool* inherited, Place* place)
{
    *inherited = false;
    if (!place) {
        const int fd = open_without_magic(AT_FDCWD, name, flags);
        if (fd >= 0 || (errno != ELOOP && errno != ENOSYS && errno != EPERM))
            return fd;
        // Where openat2 is missing the name's length is the walk's to check.
        if (errno != ELOOP && std::strlen(name) >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
    } else if (std::strlen(name) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return walk(name, flags, inherited, place);
}

}  // namespace

int open_name(const char* name, int flags, bool* inherited)
{
    return resolve(name, flags, inherited, nullptr);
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

bool make_empty(int fd) { return retried([&] { return ::ftruncate(fd, 0); }) == 0; }

namespace {

bool is_made(const struct stat& info, const FileIdentity& made)
{
    return S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_dev) == made.volume &&
           static_cast<uint64_t>(info.st_ino) == made.index;
}

// Removes the file `made` from `place` without a window: the entry is
// renamed aside (RENAME_NOREPLACE, to a name of its own in the same
// folder), and the file found there is unlinked only when it is `made`.
// One that another process put at the name in the meantime is renamed
// back.  A file system without RENAME_NOREPLACE keeps the file.
void remove_aside(const Place& place, const FileIdentity& made)
{
    const int folder = place.folder.get();
    const char* entry = place.entry.get();
    struct stat info;
    if (::fstatat(folder, entry, &info, AT_SYMLINK_NOFOLLOW) != 0 || !is_made(info, made))
        return;
    char aside[80];
    bool moved = false;
    for (int attempt = 0; attempt < 16 && !moved; ++attempt) {
        std::snprintf(aside, sizeof aside, ".removing-%ld-%llx-%d", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(made.index), attempt);
        moved = retried([&] {
                    return ::renameat2(folder, entry, folder, aside, RENAME_NOREPLACE);
                }) == 0;
        if (!moved && errno != EEXIST)
            return;
    }
    if (!moved)
        return;
    if (::fstatat(folder, aside, &info, AT_SYMLINK_NOFOLLOW) == 0 && is_made(info, made))
        ::unlinkat(folder, aside, 0);
    else
        retried([&] { return ::renameat2(folder, aside, folder, entry, RENAME_NOREPLACE); });
}

}  // namespace

int hold(const char* name, const FileIdentity& made)
{
    bool inherited = false;
    Descriptor fd(resolve(name, O_PATH, &inherited, nullptr));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !is_made(info, made))
        return -1;
    return fd.release();
}

void remove_made(const char* name, const FileIdentity& made, Descriptor* fd)
{
    // While `fd` is open the identity is the call's file's alone.  Without
    // one (no hold could be had) the check is made all the same.
    if (made.regular) {
        Place place;
        bool inherited = false;
        const Descriptor entry(resolve(name, O_PATH, &inherited, &place));
        if (entry.valid())
            remove_aside(place, made);
    }
    fd->close();
}

}  // namespace rexxgz::file_system
