// Shared pieces of the libFuzzer targets: calling an export exactly as Regina
// does, and an independent reading of tamwick's length argument.  zlib's own
// reading of a member, the reference, is reftest::gunzip of the tests.
//
// Every argument lives in heap storage of exactly its length with no
// terminating zero, so that AddressSanitizer stops a read one byte past it.
// The result buffer is 256 bytes, as Regina supplies it; result storage that
// the function allocated is released with RexxFreeMemory.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include "gzip_ref.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fuzzcall {

using reftest::gunzip;

using Arg = std::optional<std::string>;  // nullopt: an omitted argument

struct Result {
    ULONG rc = 0;
    bool untouched = false;  // retstr's pointer and length as passed
    bool allocated = false;  // retstr points at storage the function allocated
    std::string value;
};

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

constexpr size_t kBufferSize = 256;

inline Result call(RexxFunctionHandler* fn, const std::vector<Arg>& args)
{
    struct Free { void operator()(char* p) const { std::free(p); } };
    std::vector<std::unique_ptr<char, Free>> storage;
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i].strlength = 0;
        argv[i].strptr = nullptr;
        if (!args[i])
            continue;
        const std::string& a = *args[i];
        storage.emplace_back(static_cast<char*>(std::malloc(a.empty() ? 1 : a.size())));
        if (!a.empty())
            std::memcpy(storage.back().get(), a.data(), a.size());
        argv[i].strlength = a.size();
        argv[i].strptr = storage.back().get();
    }
    std::vector<char> buffer(kBufferSize, '\xEE');
    RXSTRING ret;
    ret.strptr = buffer.data();
    ret.strlength = kBufferSize;

    Result out;
    out.rc = fn("FUZZ", static_cast<ULONG>(argv.size()), argv.empty() ? nullptr : argv.data(),
                "SESSION", &ret);
    require(out.rc == 0 || out.rc == 40, "return value is neither 0 nor 40");
    out.untouched = ret.strptr == buffer.data() && ret.strlength == kBufferSize;
    out.allocated = ret.strptr != buffer.data();
    if (!out.allocated)
        require(ret.strlength <= kBufferSize, "result length runs past the supplied buffer");
    if (ret.strptr && ret.strlength)
        out.value.assign(ret.strptr, ret.strlength);  // ASan checks the block holds it
    if (out.allocated && ret.strptr)
        RexxFreeMemory(ret.strptr);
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
