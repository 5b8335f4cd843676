// Argument reading shared by the file and string functions.
#include "arguments.h"

#include <cstring>

namespace tamwick {

bool read_name_argument(const RXSTRING& arg, FileName* name)
{
    if (!arg.strptr || arg.strlength == 0 || arg.strlength > kMaxNameLength)
        return false;
    return rexxgz::read_file_name(arg, name);
}

namespace {

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr uint64_t kMaxHexValue = 0xFFFFFFFFu;
constexpr uint64_t kMaxDecimalValue = 2147483647u;

}  // namespace

int32_t read_length(const RXSTRING& arg)
{
    const char* text = arg.strptr;
    size_t end = text ? arg.strlength : 0;
    if (end > kMaxLengthText)
        end = kMaxLengthText;
    if (const void* zero = end ? std::memchr(text, '\0', end) : nullptr)
        end = static_cast<size_t>(static_cast<const char*>(zero) - text);

    size_t i = 0;
    while (i < end && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hex = i < end && text[i] == '$';
    if (hex)
        ++i;
    if (i == end)
        return 0;  // no digits
    const unsigned base = hex ? 16 : 10;
    const uint64_t limit = hex ? kMaxHexValue : kMaxDecimalValue;
    uint64_t value = 0;
    for (; i < end; ++i) {
        const int digit = hex ? hex_digit_value(text[i])
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return 0;
        value = value * base + static_cast<unsigned>(digit);
        if (value > limit)
            return 0;
    }
    // The digits are a 32-bit two's-complement value; a "-" negates it.
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

bool read_string_arguments(ULONG argc, const RXSTRING* argv, StringInput* input)
{
    const int32_t length = read_length(argv[0]);
    if (length < 0)
        return false;
    const size_t size = static_cast<size_t>(length);
    for (ULONG i = 1; i < argc; ++i)
        if (!argv[i].strptr || argv[i].strlength < size)
            return false;
    input->data = reinterpret_cast<const unsigned char*>(argv[argc - 1].strptr);
    input->size = size;
    return true;
}

}  // namespace tamwick
