#include "rexx_call.h"

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rexxtest {

using Entry = ULONG (*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

Library::Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
}

Library::~Library()
{
    if (handle_)
        dlclose(handle_);
}

void* Library::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

CallResult Library::call(const char* entry, const std::vector<Arg>& args,
                         size_t buffer_size, size_t initial_length) const
{
    CallResult out;
    auto fn = reinterpret_cast<Entry>(symbol(entry));
    if (!fn) {
        std::fprintf(stderr, "no export %s\n", entry);
        out.rc = ~0ul;
        return out;
    }
    // Each argument gets heap storage of exactly its length, with no
    // terminating zero, so that a read past it is caught by AddressSanitizer.
    struct Free { void operator()(char* p) const { std::free(p); } };
    std::vector<std::unique_ptr<char, Free>> storage;
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i].strlength = 0;
        argv[i].strptr = nullptr;
        if (!args[i])
            continue;
        // malloc(0) gives a valid pointer to no bytes, as an empty string.
        char* p = static_cast<char*>(std::malloc(args[i]->size()));
        storage.emplace_back(p ? p : static_cast<char*>(std::malloc(1)));
        if (!args[i]->empty())
            std::memcpy(storage.back().get(), args[i]->data(), args[i]->size());
        argv[i].strlength = args[i]->size();
        argv[i].strptr = storage.back().get();
    }
    std::vector<char> buffer(buffer_size, '\xEE');
    RXSTRING ret;
    ret.strptr = buffer.empty() ? nullptr : buffer.data();
    ret.strlength = initial_length;
    char* const supplied = ret.strptr;

    out.rc = fn(entry, static_cast<ULONG>(argv.size()), argv.empty() ? nullptr : argv.data(),
                "SESSION", &ret);

    out.untouched = ret.strptr == supplied && ret.strlength == initial_length;
    out.allocated = ret.strptr != supplied;
    if (ret.strptr && !out.untouched) {
        size_t n = ret.strlength;
        if (ret.strptr == supplied && n > buffer_size)
            n = buffer_size;  // a length past the buffer is a fault the test sees
        out.value.assign(ret.strptr, n);
    }
    if (out.allocated && ret.strptr)
        RexxFreeMemory(ret.strptr);
    out.buffer.assign(buffer.begin(), buffer.end());
    return out;
}

}  // namespace rexxtest
