#include "frame.h"

#include <climits>

namespace kovalt {

namespace {

// What kvtLoadFuncs registers and kvtUnloadFuncs drops, in this order: REXX
// name and entry name, the same in every row.  Regina matches the mixed-case
// entry names against the upper-case exports without regard to case.
struct Registration {
    const char* function;
    const char* entry;
};

constexpr Registration both_names(const char* rexx) { return {rexx, rexx}; }

constexpr char kModule[] = "KOVALT";

constexpr Registration kRegistrations[] = {
    both_names(rexx_name::KVTUNLOADFUNCS),
    both_names(rexx_name::KVTLOADFUNCS),
    both_names(rexx_name::KVTDEFLATEFILE),
    both_names(rexx_name::KVTINFLATEFILE),
    both_names(rexx_name::KVTDEFLATESTRING),
    both_names(rexx_name::KVTINFLATESTRING),
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ULONG report(PRXSTRING retstr, size_t room, Status status)
{
    // Without storage for it nothing is left to say it with: the result
    // stays empty.
    constexpr char kDigits[] = {'0', '1', '2', '4'};  // by Status
    const char digit = kDigits[static_cast<int>(status)];
    set_text_result(retstr, room, &digit, 1);
    return kAccepted;
}

bool file_level(const RXSTRING& arg, int* level)
{
    *level = kDefaultLevel;
    if (!present(arg))
        return true;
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
        value = value * 10 + (arg.strptr[i] - '0');
        if (value > INT_MAX) {
            *level = INT_MAX;  // zlib refuses it like any level above 9
            return true;
        }
    }
    *level = static_cast<int>(value);
    return true;
}

}  // namespace kovalt

using namespace kovalt;

REXXGZ_EXPORT ULONG APIENTRY KVTLOADFUNCS(REXXGZ_PARAMS)
{
    if (!begin_call(kRegistrationCall, argc, argv, retstr, nullptr))
        return kIncorrectCall;
    // Refusals (a name already registered, no interpreter running) are not
    // reported: every row is tried.
    for (const Registration& row : kRegistrations)
        saa_register(row.function, kModule, row.entry);
    return kAccepted;
}

REXXGZ_EXPORT ULONG APIENTRY KVTUNLOADFUNCS(REXXGZ_PARAMS)
{
    if (!begin_call(kRegistrationCall, argc, argv, retstr, nullptr))
        return kIncorrectCall;
    for (const Registration& row : kRegistrations)
        saa_deregister(row.function);
    return kAccepted;
}
