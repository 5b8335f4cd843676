#include "rexx_call.h"

#include <dlfcn.h>

#include <cstdio>

namespace rexxtest {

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
    auto fn = reinterpret_cast<Entry>(symbol(entry));
    if (!fn) {
        std::fprintf(stderr, "no export %s\n", entry);
        CallResult out;
        out.rc = ~0ul;
        return out;
    }
    return call_entry(fn, entry, args, buffer_size, initial_length);
}

}  // namespace rexxtest
