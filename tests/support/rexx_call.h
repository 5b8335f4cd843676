// Calls a package's exports the way an interpreter does: dlopen the built
// library (LoadLibrary on Windows), look the upper-case entry up, and call
// it through call_entry.
#pragma once

#include "call_core.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace rexxtest {

class Library {
public:
    explicit Library(const char* path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The address of an export, or null.
    void* symbol(const char* name) const;
    // The export `name` as a function, or null.
    Entry entry(const char* name) const { return reinterpret_cast<Entry>(symbol(name)); }

    // Calls export `entry` with `args` (see call_entry).
    CallResult call(const char* entry, const std::vector<Arg>& args,
                    size_t buffer_size = 256, size_t initial_length = 256) const;

private:
    void* handle_ = nullptr;
};

#if defined(_WIN32)
// The test host that stands in for the interpreter on Windows: the DLL that
// REXXTEST_HOST names (a regina.dll or a rexxapi.dll of the tests' own),
// loaded once, before any package.  Null when REXXTEST_HOST is unset: then
// no interpreter is loaded at all.
HMODULE host();
#endif

inline const Library& kovalt() { static Library lib(KOVALT_LIBRARY); return lib; }
inline const Library& tamwick() { static Library lib(TAMWICK_LIBRARY); return lib; }

}  // namespace rexxtest
