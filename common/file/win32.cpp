// The file layer on Windows, on the C run time's descriptors.  _open passes
// the name to CreateFileA: the interpreter's bytes in the ANSI code page.
#include "file/system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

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
    identity->volume = info.dwVolumeSerialNumber;
    identity->index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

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
