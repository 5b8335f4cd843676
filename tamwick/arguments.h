// Reading the workers' arguments, each within its RXSTRING length.
#pragma once

#include "frame.h"

#include <cstddef>
#include <cstdint>

namespace tamwick {

// Copies a file name out of its argument.  False (an incorrect call) for an
// omitted or empty name, or one with a zero byte inside: such a name is
// never opened, not even in a shortened form.  Any other length goes to the
// system, which refuses a name it cannot take as it refuses a missing file.
bool read_name_argument(const RXSTRING& arg, FileName* name);

// The value of the length argument, read in full: optional blanks, an
// optional sign, then decimal digits or "$" and hexadecimal digits, then
// optional blanks.  False for anything else (an omitted argument, the empty
// text, "3.0", "1e1", a sign or blank inside the number) and for a value
// that does not fit in 64 bits or is negative ("-0" is 0).
bool read_length(const RXSTRING& arg, uint64_t* length);

// The data of a string function: `size` bytes in place in the last argument.
struct StringInput {
    const unsigned char* data;
    size_t size;
};

// The two file names of a file function, argv[0] and argv[1], of a call
// that begin_call accepted; false (an incorrect call) for a name
// read_name_argument refuses.
bool read_file_arguments(const RXSTRING* argv, FileName* source, FileName* target);

// Reads the length from argv[0] and takes the data from argv[argc - 1], of
// a call that begin_call accepted, every argument present.  False (an
// incorrect call) when read_length refuses the length, and when an argument
// from the second on holds fewer bytes than it.
bool read_string_arguments(ULONG argc, const RXSTRING* argv, StringInput* input);

}  // namespace tamwick
