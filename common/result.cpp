#include "result.h"

#include <limits>

namespace rexxgz {

char* rexx_allocate(size_t size)
{
    if (size > std::numeric_limits<ULONG>::max())
        return nullptr;
    return static_cast<char*>(RexxAllocateMemory(static_cast<ULONG>(size)));
}

ULONG hand_over(PRXSTRING retstr, char* block, size_t length)
{
    retstr->strptr = block;
    retstr->strlength = static_cast<ULONG>(length);
    return 0;
}

}  // namespace rexxgz
