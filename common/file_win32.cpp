// The file layer on Windows, on the C run time's descriptors.  _open passes
// the name to CreateFileA: the interpreter's bytes in the ANSI code page.
#include "file_system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace rexxgz::file_system {

int open_file(const char* name, int access)
{
    return ::_open(name, access | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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

}  // namespace rexxgz::file_system
