#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rexxgz::file_system {

int open_file(const char* name, int access)
{
    return ::open(name, access | O_CLOEXEC, 0666);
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

bool make_empty(int fd) { return ::ftruncate(fd, 0) == 0; }

}  // namespace rexxgz::file_system
