// Argument reading shared by the file and string functions.
#include "arguments.h"

#include <climits>

namespace kovalt {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Stores the default before any test, so a refused argument leaves 6 in *level. Digits after the
// first are not looked at: "12" gives 1.
bool file_level(const RXSTRING& arg, int* level)
{
    *level = kDefaultLevel;
    if (!present(arg))
        return true;
    // The length is tested first, because an empty string has no first character to read.
    if (arg.strlength == 0 || !is_digit(arg.strptr[0]))
        return false;
    *level = arg.strptr[0] - '0';
    return true;
}

bool string_level(const RXSTRING& arg, int* level)
{
    *level = kDefaultLevel;
    if (!present(arg))
        return true;
    if (arg.strlength == 0 || !is_digit(arg.strptr[0]))
        return false;
    long long value = 0;
    for (size_t i = 0; i < arg.strlength && is_digit(arg.strptr[i]); ++i) {
        // The limit check after each digit keeps value small enough that the next multiplication
        // by 10 cannot overflow long long.
        value = value * 10 + (arg.strptr[i] - '0');
        if (value > INT_MAX) {
            *level = INT_MAX;  // zlib refuses it like any level above 9
            return true;
        }
    }
    *level = static_cast<int>(value);
    return true;
}

bool open_named_source(const RXSTRING& arg, Descriptor* fd, FileIdentity* info)
{
    FileName name;
    return read_file_name(arg, &name) && open_source(name.c_str(), fd, info);
}

}  // namespace kovalt
