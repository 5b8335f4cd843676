/*
 * Loads a shared library and calls its exported functions through the RXSTRING interface. The
 * three call overloads gather their arguments into an array and share one routine, which sets up
 * the result buffer, makes the call and reads and releases the result. An Entry points into the
 * library, so its Package must outlive any call through it.
 */
#include "exports.h"

#include <rexxsaa.h>

#include <dlfcn.h>

#include <cstdio>

namespace bench {

// RTLD_NOW resolves symbols here, so no later call pays for lazy binding; RTLD_LOCAL keeps the
// library's symbols from serving libraries loaded later. After a failure the handle is null and
// entry() returns null.
Package::Package(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        std::fprintf(stderr, "bench: dlopen %s: %s\n", path.c_str(), dlerror());
}

Package::~Package()
{
    if (handle_)
        dlclose(handle_);
}

Entry Package::entry(const char* upper) const
{
    return handle_ ? reinterpret_cast<Entry>(dlsym(handle_, upper)) : nullptr;
}

namespace {

// The arguments point straight at the caller's bytes, as Regina's do at the
// bytes of its strings: nothing is copied per call.
Outcome call_n(Entry fn, const char* name, const std::string_view* args, unsigned long argc,
               std::string* value)
{
    // Three is the most that the overloads below pass.
    RXSTRING argv[3];
    for (unsigned long i = 0; i < argc; ++i) {
        argv[i].strlength = args[i].size();
        argv[i].strptr = const_cast<char*>(args[i].data());
    }
    char buffer[RXAUTOBUFLEN];
    RXSTRING ret;
    ret.strptr = buffer;
    ret.strlength = sizeof buffer;

    Outcome out;
    out.rc = fn(name, argc, argv, "SESSION", &ret);
    out.length = ret.strlength;
    // The cast keeps a byte such as 0xFF at 255, apart from the -1 that marks an empty result.
    if (ret.strptr && ret.strlength > 0)
        out.first = static_cast<unsigned char>(ret.strptr[0]);
    if (value) {
        if (ret.strptr)
            value->assign(ret.strptr, ret.strlength);
        else
            value->clear();
    }
    // Must come after the reads above. The stack buffer is not heap storage and must not be freed.
    if (ret.strptr && ret.strptr != buffer)
        RexxFreeMemory(ret.strptr);
    return out;
}

}  // namespace

Outcome call(Entry fn, const char* name, std::string_view a0, std::string* value)
{
    const std::string_view args[] = {a0};
    return call_n(fn, name, args, 1, value);
}

Outcome call(Entry fn, const char* name, std::string_view a0, std::string_view a1,
             std::string* value)
{
    const std::string_view args[] = {a0, a1};
    return call_n(fn, name, args, 2, value);
}

Outcome call(Entry fn, const char* name, std::string_view a0, std::string_view a1,
             std::string_view a2, std::string* value)
{
    const std::string_view args[] = {a0, a1, a2};
    return call_n(fn, name, args, 3, value);
}

}  // namespace bench
