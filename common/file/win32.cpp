// The file layer on Windows, on the C run time's descriptors.  _open passes
// the name to CreateFileA: the interpreter's bytes in the ANSI code page.
#include "file/system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

namespace rexxgz::file_system {

// The names of standard streams are POSIX's: here they name files.
int open_name(const char* name, int flags, bool* inherited)
{
    *inherited = false;
    return ::_open(name, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// A disk file that is not a directory is a regular file; the volume serial
// number and the file index identify it.  fstat cannot: the C run time
// gives every file device 0 and inode 0.  Devices (NUL, CON) and pipes
// have no identity to compare.
bool identify(int fd, FileIdentity* identity)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    *identity = FileIdentity{};
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity->rereadable = identity->regular;
    identity->volume = info.dwVolumeSerialNumber;
    identity->index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool at_start(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR) == 0; }

bool make_empty(int fd) { return ::_chsize(fd, 0) == 0; }

// The C run time opens files without FILE_SHARE_DELETE: the target can be
// deleted only once it is closed.
int hold(const char*, const FileIdentity&) { return -1; }

// The file is opened again for deletion, checked to be the one the call
// made, and deleted through that handle: no other file of the name can go.
void remove_made(const char* name, const FileIdentity& made, Descriptor* fd)
{
    fd->close();
    if (!made.regular)
        return;
    const HANDLE handle =
        CreateFileA(name, DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) && info.dwVolumeSerialNumber == made.volume &&
        (static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) == made.index) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(handle);
}

}  // namespace rexxgz::file_system

namespace rexxgz {

// The C run time has no pread: the position is moved for the read and put
// back after it.
ssize_t read_at(int fd, void* buffer, size_t size, int64_t offset)
{
    const __int64 was = ::_lseeki64(fd, 0, SEEK_CUR);
    if (was < 0 || ::_lseeki64(fd, offset, SEEK_SET) != offset)
        return -1;
    const int got = ::_read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
    return ::_lseeki64(fd, was, SEEK_SET) == was ? got : -1;
}

// Windows builds decode with zlib alone: the null device is not looked for.
bool keeps_nothing(int) { return false; }

bool may_cut_back_target(const char* name)
{
    struct _stat64 info;
    if (::_stat64(name, &info) != 0)
        return errno == ENOENT;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool set_position(int fd, int64_t offset) { return ::_lseeki64(fd, offset, SEEK_SET) == offset; }

bool cut_back(int fd, int64_t size) { return ::_chsize_s(fd, size) == 0 && set_position(fd, size); }

}  // namespace rexxgz
