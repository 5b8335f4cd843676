// The file layer of the file functions: names, opening, and moving bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace rexxgz {

// An open file descriptor, closed when the owner goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Gives the descriptor up to the caller, who closes it from then on.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    // Closes now; false when the system reports an error.
    bool close();

private:
    int fd_;
};


// Which file an open descriptor reaches, whatever name reached it: device
// and inode number, or on Windows volume serial number and file index.
// Only regular files are told apart by it.
struct FileIdentity {
    bool regular = false;
    uint64_t volume = 0;
    uint64_t index = 0;
};

// Files are opened in binary mode (Windows translates nothing, not CR LF
// nor Ctrl-Z), are never inherited by child processes, and are named by
// the argument's bytes as the system takes them (the ANSI code page on
// Windows).
//
// On POSIX systems a name that reaches one of the process's open
// descriptors, in any spelling and through any chain of symbolic links
// (/dev/stdout, //dev/./stdout, /dev/fd/1, /proc/self/fd/1,
// /proc/thread-self/fd/1, /proc/PID/fd/1, a link to any of them), is never
// opened anew: the file function works on a duplicate of that descriptor,
// which shares its position and its mode (O_APPEND above all), so that a
// shell's ">>" keeps what the file holds and a socket works.  Such a
// descriptor serves only in the direction it was opened for.  A name that
// only begins like one (/dev/stdin.gz, /dev/fd/01) is an ordinary name.
// The kernel resolves each name once, and what it refuses fails as open(2)
// fails; a name that passes through a magic link of /proc that cannot be
// tied to one of the process's descriptors fails too, so that no
// descriptor's file is ever opened anew (file/posix.cpp).

// Opens an existing file for reading; `identity` receives its identity.
// False when it cannot be opened.
bool open_source(const char* name, Descriptor* fd, FileIdentity* identity);

// Opens the target for writing only, creating it when missing, and empties
// it when it is a regular file.  A regular target that is the source itself
// (the same identity, whatever path reaches it) is refused before it is
// emptied, so that a file is never compressed onto itself; a device or pipe
// named twice is used as asked.  A standard stream is written where it
// stands, never emptied.  `made`, when given, receives the identity of the
// regular file this call created or emptied (`regular` false when it did
// neither), for finish_target.  A file this call creates is new, hence
// empty, and is not emptied again.  False on any failure.
bool open_target(const char* name, const FileIdentity& source, Descriptor* fd,
                 FileIdentity* made = nullptr);

// Closes the target that open_target opened on `fd` as `name`.  When
// `failed`, or when the close fails, the regular file `made` that
// open_target created or emptied is removed, but only while `name` still
// reaches that very file (through links, the file they lead to: a link
// stays): on POSIX its entry is renamed aside in its folder and checked
// there while a descriptor on it is still open, then unlinked or put back;
// on Windows it is deleted through a handle checked to be it.  So no other
// file of the name can go.  True when the target was closed and kept.
bool finish_target(Descriptor* fd, const char* name, const FileIdentity& made, bool failed);

// read(2) of up to `size` bytes, retried when a signal interrupts it: the
// count, 0 at the end, -1 on failure.
ssize_t read_some(int fd, void* buffer, size_t size);

// Writes all `size` bytes, retried when a signal interrupts; false when a
// write fails or takes no bytes.
bool write_all(int fd, const void* buffer, size_t size);

}  // namespace rexxgz
