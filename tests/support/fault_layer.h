// Faults injected under the file layer: this test library exports its own
// read, pread, write, close, ftruncate and open calls, which a program linked with it
// (ENABLE_EXPORTS) puts before libc's for the packages and for zlib's
// gzip-file code as well.  Unarmed, each passes straight through.
//
// Armed, every file opened from then on (by open, open64, openat, openat64,
// their fortified forms, or openat2 through syscall) and every copy of a
// descriptor made (fcntl F_DUPFD and F_DUPFD_CLOEXEC, dup, dup2, dup3) is
// followed by its identity, so that a duplicate of its descriptor is
// followed too; the plan's faults strike those files only.  A copy counts
// as an open, with O_CLOEXEC among its flags where the copy has it.  Armed for one thread's calls at a time.  Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace faults {

enum class Eintr {
    never,
    once,         // the first call on a followed file fails with EINTR
    every_other,  // the 1st, 3rd, 5th... calls fail with EINTR
};

struct Plan {
    bool short_reads = false;   // each read moves fewer bytes than asked (at least one)
    bool short_writes = false;  // each write moves fewer bytes than asked (at least one)
    Eintr read_eintr = Eintr::never;
    Eintr write_eintr = Eintr::never;
    // close of a file opened for writing closes it, then fails with EIO, as
    // a network file system reports a write lost at close; the file loses
    // the second half of its bytes, which never reached the server.
    bool close_fails = false;
    // After the close of a file opened for writing, another process takes
    // its name at once: the name is removed and a new file of kOtherFile's
    // bytes made there (on ext4 it may get the freed inode number).
    bool name_taken_at_close = false;
    // Just before the first call that removes a name or renames it away
    // (unlink, unlinkat, rename, renameat, renameat2), another process
    // renames a file of kOtherFile's bytes onto that name.
    bool name_taken_at_removal = false;
    // ftruncate of a followed file fails with ENOSPC, as the C run time's
    // _chsize does on a full disk under wine, even for an empty file.
    bool truncate_fails = false;
    // Reads of a followed file opened for reading only fail with EIO once
    // they reach this offset, and stop short of it (-1: never).
    int64_t read_fails_at = -1;
};

// What the file that takes a name at close (name_taken_at_close) holds.
constexpr const char* kOtherFile = "another process's file";

// One open while armed: the name and the flags it asked for.
struct Open {
    std::string path;
    int flags;
};

// What happened between arm and disarm.
struct Report {
    std::vector<Open> opens;
    int eintr_given = 0;     // calls failed with EINTR
    int short_given = 0;     // reads and writes cut short
    int closes_failed = 0;   // closes failed with EIO
    int names_taken = 0;     // names given to another file (at close or removal)
    int truncates_failed = 0;
    // Reads, writes and closes on a followed descriptor that lacked
    // FD_CLOEXEC at that moment, however the descriptor was made.
    int inheritable_seen = 0;
};

void arm(const Plan& plan);
// Follows, once armed, the file open on `fd` as if it had been opened since:
// a descriptor the caller made before, which a call reaches by /dev/fd/N.
void follow(int fd);
Report disarm();

}  // namespace faults
