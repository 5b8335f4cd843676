// Calling an export exactly as an interpreter does, shared by the test
// programs, the fuzz targets and the benchmark.
//
// call_entry puts every argument in heap storage of exactly its length with
// no terminating zero, so that AddressSanitizer stops a read one byte past
// it, and fills the result buffer with 0xEE; Reply alone passes the
// caller's bytes in place, for timing.  Result storage that the function
// allocated is released with RexxFreeMemory (the test host's, on Windows).
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// One call of `fn` under the name `name`, whose result is read where the
// function left it: storage that the function allocated for retstr is
// released with RexxFreeMemory when the Reply goes.
class Reply {
public:
    // The most arguments that the in-place constructor passes.
    static constexpr size_t kMostViews = 4;

    // Passes `argv` as it stands; retstr starts as `buffer` (null allowed)
    // with length `initial_length`.
    Reply(Entry fn, const char* name, size_t argc, PRXSTRING argv, char* buffer,
          size_t initial_length)
        : supplied_(buffer)
    {
        call(fn, name, argc, argv, initial_length);
    }

    // The call a benchmark times: the arguments point straight at `args`'
    // bytes, as an interpreter's do at the bytes of its strings, and retstr
    // starts as a buffer of RXAUTOBUFLEN bytes, as Regina's does, so that
    // nothing is copied or allocated here.  More than kMostViews arguments
    // are refused without a call (rc ~0).
    Reply(Entry fn, const char* name, const std::string_view* args, size_t argc)
        : supplied_(own_)
    {
        RXSTRING argv[kMostViews];
        if (argc > kMostViews)
            return;
        for (size_t i = 0; i < argc; ++i) {
            argv[i].strlength = args[i].size();
            argv[i].strptr = const_cast<char*>(args[i].data());
        }
        call(fn, name, argc, argv, sizeof own_);
    }
    Reply(Entry fn, const char* name, std::initializer_list<std::string_view> args)
        : Reply(fn, name, args.begin(), args.size()) {}

    ~Reply()
    {
        if (allocated() && ret_.strptr)
            free_result(ret_.strptr);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    unsigned long rc() const { return rc_; }
    const RXSTRING& retstr() const { return ret_; }
    // retstr.strptr no longer points at the supplied buffer.
    bool allocated() const { return ret_.strptr != supplied_; }
    // retstr's bytes, strlength of them (an interpreter reads them so).
    std::string_view value() const
    {
        return ret_.strptr ? std::string_view(ret_.strptr, ret_.strlength) : std::string_view();
    }

private:
    void call(Entry fn, const char* name, size_t argc, PRXSTRING argv, size_t initial_length)
    {
        ret_.strptr = supplied_;
        ret_.strlength = initial_length;
        rc_ = fn(name, static_cast<ULONG>(argc), argc ? argv : nullptr, "SESSION", &ret_);
    }

    unsigned long rc_ = ~0ul;
    char own_[RXAUTOBUFLEN];
    char* const supplied_;
    RXSTRING ret_{};
};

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
    const Reply reply(fn, name, argv.size(), argv.data(), buffer.empty() ? nullptr : buffer.data(),
                      initial_length);
    const RXSTRING& ret = reply.retstr();

    CallResult out;
    out.rc = reply.rc();
    out.allocated = reply.allocated();
    out.untouched = !out.allocated && ret.strlength == initial_length;
    if (ret.strptr && !out.untouched) {
        size_t n = ret.strlength;
        if (!out.allocated && n > buffer_size) {
            out.overran = true;
            n = buffer_size;
        }
        out.value.assign(ret.strptr, n);  // ASan checks the block holds it
    }
    out.buffer.assign(buffer.begin(), buffer.end());
    return out;
}

}  // namespace rexxtest
