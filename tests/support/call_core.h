// Calling an export exactly as an interpreter does, shared by the test
// programs and the fuzz targets.
//
// Every argument lives in heap storage of exactly its length with no
// terminating zero, so that AddressSanitizer stops a read one byte past it.
// The result buffer is filled with 0xEE; result storage that the function
// allocated is released with RexxFreeMemory (the test host's, on Windows).
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rexxtest {

// One argument; std::nullopt is an omitted argument (null strptr).
using Arg = std::optional<std::string>;

struct CallResult {
    unsigned long rc = 0;    // the function's return value (0 or 40)
    std::string value;       // retstr's bytes, strlength of them
    bool allocated = false;  // retstr.strptr no longer points at our buffer
    bool untouched = false;  // retstr's pointer and length are as passed
    bool overran = false;    // a length past the supplied buffer, in it
    std::string buffer;      // the supplied buffer's bytes after the call
};

// An export as the interpreter calls it: with rexxsaa.h's APIENTRY, which
// on 32-bit Windows is __stdcall (the callee pops the arguments).
using Entry = ULONG(APIENTRY*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

#if defined(_WIN32)
// RexxFreeMemory of the test host that stands in for the interpreter
// (rexx_call.cpp); nothing when there is none.
void free_result(char* block);
#else
inline void free_result(char* block) { RexxFreeMemory(block); }
#endif

// Calls `fn` under the name `name` with `args`.  The result buffer has
// `buffer_size` bytes and retstr's length is `initial_length` on entry.
inline CallResult call_entry(Entry fn, const char* name, const std::vector<Arg>& args,
                             size_t buffer_size = 256, size_t initial_length = 256)
{
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char, Free>> storage;
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i].strlength = 0;
        argv[i].strptr = nullptr;
        if (!args[i])
            continue;
        const std::string& a = *args[i];
        // An empty string still gets a valid pointer to no bytes.
        storage.emplace_back(static_cast<char*>(std::malloc(a.empty() ? 1 : a.size())));
        if (!a.empty())
            std::memcpy(storage.back().get(), a.data(), a.size());
        argv[i].strlength = a.size();
        argv[i].strptr = storage.back().get();
    }
    std::vector<char> buffer(buffer_size, '\xEE');
    RXSTRING ret;
    ret.strptr = buffer.empty() ? nullptr : buffer.data();
    ret.strlength = initial_length;
    char* const supplied = ret.strptr;

    CallResult out;
    out.rc = fn(name, static_cast<ULONG>(argv.size()), argv.empty() ? nullptr : argv.data(),
                "SESSION", &ret);
    out.untouched = ret.strptr == supplied && ret.strlength == initial_length;
    out.allocated = ret.strptr != supplied;
    if (ret.strptr && !out.untouched) {
        size_t n = ret.strlength;
        if (ret.strptr == supplied && n > buffer_size) {
            out.overran = true;
            n = buffer_size;
        }
        out.value.assign(ret.strptr, n);  // ASan checks the block holds it
    }
    if (out.allocated && ret.strptr)
        free_result(ret.strptr);
    out.buffer.assign(buffer.begin(), buffer.end());
    return out;
}

}  // namespace rexxtest
