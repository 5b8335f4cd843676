// Calls a package's exports the way an interpreter does: dlopen the built
// library, look the upper-case entry up, and call it through call_entry.
#pragma once

#include "call_core.h"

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

    // Calls export `entry` with `args` (see call_entry).
    CallResult call(const char* entry, const std::vector<Arg>& args,
                    size_t buffer_size = 256, size_t initial_length = 256) const;

private:
    void* handle_ = nullptr;
};

inline const Library& kovalt() { static Library lib(KOVALT_LIBRARY); return lib; }
inline const Library& tamwick() { static Library lib(TAMWICK_LIBRARY); return lib; }

}  // namespace rexxtest
