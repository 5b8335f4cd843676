/*
 * Places a result in the supplied buffer or in newly allocated storage, then points the RXSTRING
 * at it.
 */
#include "result.h"

#include "saa.h"

#include <cstring>

namespace rexxgz {

char* rexx_allocate(size_t size)
{
    if (size > kMaxResult)
        return nullptr;
    return static_cast<char*>(saa_allocate(static_cast<ULONG>(size)));
}

bool set_text_result(PRXSTRING retstr, size_t room, const char* text, size_t n)
{
    char* out = retstr->strptr;
    // Room 256 takes n = 255 plus the zero byte; n = 256 needs new storage.
    if (!out || room <= n) {
        out = rexx_allocate(n + 1);
        if (!out)
            return false;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
    hand_over(retstr, out, n);
    return true;
}

void hand_over(PRXSTRING retstr, char* block, size_t length)
{
    retstr->strptr = block;
    // The length leaves out the terminating zero byte.
    retstr->strlength = static_cast<ULONG>(length);
}

}  // namespace rexxgz
