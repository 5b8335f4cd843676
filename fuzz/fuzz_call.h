// Shared pieces of the libFuzzer targets: calling an export exactly as an
// interpreter does (the tests' call_entry), with the promises every call
// keeps checked, and an independent reading of tamwick's length argument.
// zlib's own reading of a member, the reference, is reftest::gunzip.
#pragma once

#include "call_core.h"
#include "gzip_ref.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzcall {

using reftest::gunzip;
using rexxtest::Arg;
using Result = rexxtest::CallResult;

// A broken promise: report it and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void require(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

inline Result call(RexxFunctionHandler* fn, const std::vector<Arg>& args)
{
    Result out = rexxtest::call_entry(fn, "FUZZ", args);
    require(out.rc == 0 || out.rc == 40, "return value is neither 0 nor 40");
    require(!out.overran, "result length runs past the supplied buffer");
    return out;
}

// The length argument of the tamwick string functions, read independently of
// the package: the whole text, blanks around it, a sign, then "$" and
// hexadecimal digits or decimal digits.  -1 for anything else, and for a
// negative value (the call must then be 40).
inline int64_t length_value(const std::string& arg)
{
    const size_t first = arg.find_first_not_of(' ');
    if (first == std::string::npos)
        return -1;
    const std::string t = arg.substr(first, arg.find_last_not_of(' ') + 1 - first);
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    const bool negative = t[0] == '-';
    const bool hex = i < t.size() && t[i] == '$';
    i += hex;
    const std::string digits = t.substr(i);
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return -1;
    // No data argument is 2^40 bytes long: any larger value is refused.
    uint64_t v = 0;
    for (char c : digits) {
        const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (v > (uint64_t{1} << 40))
            return -1;
    }
    return negative && v != 0 ? -1 : static_cast<int64_t>(v);
}

}  // namespace fuzzcall
