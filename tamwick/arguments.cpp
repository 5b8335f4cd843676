// Argument reading shared by the file and string functions.
#include "arguments.h"

namespace tamwick {

bool read_name_argument(const RXSTRING& arg, FileName* name)
{
    return arg.strlength != 0 && read_file_name(arg, name);
}

namespace {

// Gives -1 both for a character that is no digit and for a digit not below the base: 'A' becomes
// 10, which base 16 takes and base 10 refuses.
int digit_value(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    return value < static_cast<int>(base) ? value : -1;
}

}  // namespace

bool read_file_arguments(const RXSTRING* argv, FileName* source, FileName* target)
{
    // A refused source ends the reading here, so on false the target may not have been filled.
    return read_name_argument(argv[0], source) && read_name_argument(argv[1], target);
}

bool read_length(const RXSTRING& arg, uint64_t* length)
{
    if (!arg.strptr)
        return false;
    const char* text = arg.strptr;
    size_t end = arg.strlength;
    size_t i = 0;
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    const bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
    unsigned base = 10;
    if (i < end && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Blank text ends up here too, as does a lone sign or "$".
    if (i == end)
        return false;  // no digits
    uint64_t value = 0;
    for (; i < end; ++i) {
        const int digit = digit_value(text[i], base);
        // Tested before multiplying, since unsigned arithmetic would wrap silently: in base 10,
        // 1844674407370955161 can still take a 5 but not a 6.
        if (digit < 0 || value > (UINT64_MAX - static_cast<unsigned>(digit)) / base)
            return false;
        value = value * base + static_cast<unsigned>(digit);
    }
    *length = value;
    // For "-5" the caller's length is already 5 when false is returned, so it counts only after
    // true.
    return !negative || value == 0;
}

bool read_string_arguments(ULONG argc, const RXSTRING* argv, StringInput* input)
{
    uint64_t length;
    if (!read_length(argv[0], &length))
        return false;
    for (ULONG i = 1; i < argc; ++i)
        if (argv[i].strlength < length)
            return false;
    input->data = reinterpret_cast<const unsigned char*>(argv[argc - 1].strptr);
    // The loop has held length to the last argument's strlength, given an argc of at least 2.
    input->size = static_cast<size_t>(length);
    return true;
}

}  // namespace tamwick
