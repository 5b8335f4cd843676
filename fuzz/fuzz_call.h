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
// the package: the text up to a zero byte or the argument's end, at most 255
// characters; leading blanks, a sign, "$" and hexadecimal digits (32 bits,
// signed) or decimal digits up to 2147483647, running to the end of the text.
// Anything else reads as 0.
inline int64_t length_value(const std::string& arg)
{
    std::string t = arg.substr(0, arg.find('\0'));
    if (t.size() > 255)
        t.resize(255);
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    int64_t value = 0;
    if (i < t.size() && t[i] == '$') {
        ++i;
        if (i == t.size())
            return 0;
        uint64_t v = 0;
        for (; i < t.size(); ++i) {
            char c = t[i];
            int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return 0;
            v = v * 16 + d;
            if (v > 0xFFFFFFFFu)
                return 0;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        if (i == t.size())
            return 0;
        for (; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9')
                return 0;
            value = value * 10 + (t[i] - '0');
            if (value > 2147483647)
                return 0;
        }
    }
    return negative ? -value : value;
}

}  // namespace fuzzcall
