/*
 * Loads a package's library, looks its exports up by name and hands them to call_entry. Windows
 * and the other systems each define the same three helpers, so the Library methods serve both. A
 * load that fails is printed to stderr and leaves a null handle, which symbol passes on as null
 * and call turns into an error result.
 */
#include "rexx_call.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace rexxtest {

#if defined(_WIN32)
namespace {

// Casts an export to a function type through void (*)(), which converts
// to and from any function type without a warning.
template <typename F>
F cast_export(FARPROC address)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

void* open_library(const char* path)
{
    host();  // before any package, as an interpreter is
    HMODULE module = LoadLibraryA(path);
    if (!module)
        std::fprintf(stderr, "LoadLibrary %s: error %lu\n", path, GetLastError());
    return reinterpret_cast<void*>(module);
}

void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* find_symbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace

HMODULE host()
{
    // The static runs the lambda once, so a failed load or an unset variable is remembered as null
    // too, and later changes to REXXTEST_HOST have no effect.
    static const HMODULE module = [] {
        const char* path = std::getenv("REXXTEST_HOST");
        if (!path || !*path)
            return HMODULE{};
        HMODULE loaded = LoadLibraryA(path);
        if (!loaded)
            std::fprintf(stderr, "LoadLibrary %s: error %lu\n", path, GetLastError());
        return loaded;
    }();
    return module;
}

void free_result(char* block)
{
    using Release = APIRET(APIENTRY*)(PVOID);
    if (!host())
        return;  // without an interpreter no storage was had
    // A host without this export gives a null pointer, and the block is then left alone.
    if (auto release = cast_export<Release>(GetProcAddress(host(), "RexxFreeMemory")))
        release(block);
}
#else
namespace {

void* open_library(const char* path)
{
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a call; RTLD_LOCAL
    // keeps one package's symbols from resolving another's.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
    return handle;
}

void close_library(void* handle) { dlclose(handle); }

void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace
#endif

Library::Library(const char* path) : handle_(open_library(path)) {}

// Addresses got from symbol or entry must not be used after this, as the library may be unmapped.
Library::~Library()
{
    if (handle_)
        close_library(handle_);
}

void* Library::symbol(const char* name) const
{
    return handle_ ? find_symbol(handle_, name) : nullptr;
}

CallResult Library::call(const char* entry, const std::vector<Arg>& args,
                         size_t buffer_size, size_t initial_length) const
{
    // The parameter `entry` hides the method of that name, hence `this->`.
    const Entry fn = this->entry(entry);
    if (!fn) {
        std::fprintf(stderr, "no export %s\n", entry);
        CallResult out;
        out.rc = ~0ul;
        return out;
    }
    return call_entry(fn, entry, args, buffer_size, initial_length);
}

}  // namespace rexxtest
