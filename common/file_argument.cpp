/*
 * Turns a counted REXX string into a zero-terminated heap copy.
 */
#include "file_argument.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rexxgz {

bool read_file_name(const RXSTRING& arg, FileName* name)
{
    const size_t length = arg.strlength;
    // With a length of SIZE_MAX, length + 1 would wrap to 0 and the copy would overrun the block.
    if (!arg.strptr || length == SIZE_MAX || std::memchr(arg.strptr, '\0', length))
        return false;
    name->text.reset(static_cast<char*>(std::malloc(length + 1)));
    if (!name->text)
        return false;
    std::memcpy(name->text.get(), arg.strptr, length);
    name->text.get()[length] = '\0';
    return true;
}

}  // namespace rexxgz
