// The test host's hooks (host/host.cpp), reached through the DLL that
// rexxtest::host() loaded.
#pragma once

#include "rexx_call.h"

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {

template <typename F>
F hook(const char* name)
{
    HMODULE module = rexxtest::host();
    FARPROC address = module ? GetProcAddress(module, name) : nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

inline long live_blocks() { return hook<long (*)()>("HostLiveBlocks")(); }

inline size_t largest_request() { return hook<size_t (*)()>("HostLargestRequest")(); }

inline void refuse_above(size_t size) { hook<void (*)(size_t)>("HostRefuseAbove")(size); }

// The module and entry name registered for `function`, or nullopt.
inline std::optional<std::pair<std::string, std::string>> registration(const char* function)
{
    char module[256], entry[256];
    auto get = hook<bool (*)(const char*, char*, char*, size_t)>("HostRegistration");
    if (!get(function, module, entry, sizeof module))
        return std::nullopt;
    return std::make_pair(std::string(module), std::string(entry));
}

// A call of `function` through the host's registration, as an interpreter
// makes it: the return code and the result.
struct HostResult {
    unsigned long rc;
    std::string value;
};

inline HostResult call(const char* function, std::vector<std::string> args)
{
    auto host_call = hook<ULONG (*)(const char*, ULONG, PRXSTRING, PRXSTRING)>("HostCall");
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i].strptr = args[i].data();
        argv[i].strlength = static_cast<ULONG>(args[i].size());
    }
    char buffer[256];
    RXSTRING ret;
    ret.strptr = buffer;
    ret.strlength = sizeof buffer;
    HostResult out{host_call(function, static_cast<ULONG>(argv.size()), argv.data(), &ret), {}};
    if (out.rc == 0 && ret.strptr)
        out.value.assign(ret.strptr, ret.strlength);
    if (ret.strptr && ret.strptr != buffer)
        hook<APIRET(APIENTRY*)(PVOID)>("RexxFreeMemory")(ret.strptr);
    return out;
}

// Refuses every request above `size` for the life of one test.
class RefusingAbove {
public:
    explicit RefusingAbove(size_t size) { refuse_above(size); }
    ~RefusingAbove() { refuse_above(SIZE_MAX); }
    RefusingAbove(const RefusingAbove&) = delete;
    RefusingAbove& operator=(const RefusingAbove&) = delete;
};

}  // namespace hosttest
