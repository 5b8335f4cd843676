// Reading the workers' arguments, each within its RXSTRING length.
#pragma once

#include "file.h"
#include "frame.h"

#include <cstddef>
#include <cstdint>

namespace tamwick {

// A file name holds at most this many characters.
inline constexpr size_t kMaxNameLength = 259;

// Copies a file name out of its argument.  False (an incorrect call) for an
// omitted or empty name, one longer than kMaxNameLength, or one with a zero
// byte inside: such a name is never opened, not even in a shortened form.
bool read_name_argument(const RXSTRING& arg, FileName* name);

// Only this many characters of the length argument count.
inline constexpr size_t kMaxLengthText = 255;

// The value of the length argument: leading blanks, an optional sign, then
// "$" and hexadecimal digits (a signed 32-bit value) or decimal digits up to
// 2147483647, running to the end of the text.  The text ends at its RXSTRING
// length, at a zero byte or after kMaxLengthText characters, whichever comes
// first; an omitted argument is the empty text.  Anything else reads as 0.
int32_t read_length(const RXSTRING& arg);

// The data of a string function: `size` bytes in place in the last argument.
struct StringInput {
    const unsigned char* data;
    size_t size;
};

// Reads the length from argv[0] and takes the data from argv[argc - 1].
// False (an incorrect call) for a negative length, or when any argument from
// the second on is omitted or holds fewer bytes than the length.
bool read_string_arguments(ULONG argc, const RXSTRING* argv, StringInput* input);

}  // namespace tamwick
