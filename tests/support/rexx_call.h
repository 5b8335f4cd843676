// Calls a package's exports the way Regina does: dlopen the built library,
// look the upper-case entry up, pass RXSTRING arguments and a 256-byte result
// buffer, and take over result storage the function allocated.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rexxtest {

// One argument; std::nullopt is an omitted argument (null strptr).
using Arg = std::optional<std::string>;

struct CallResult {
    unsigned long rc = 0;       // the function's return value (0 or 40)
    std::string value;          // retstr's bytes, strlength of them
    bool allocated = false;     // retstr.strptr no longer points at our buffer
    bool untouched = false;     // retstr's pointer and length are as passed
    std::string buffer;         // the supplied buffer's bytes after the call
};

class Library {
public:
    explicit Library(const char* path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The address of an export, or null.
    void* symbol(const char* name) const;

    // Calls export `entry` with `args`.  The result buffer has `buffer_size`
    // bytes filled with 0xEE and retstr's length is `initial_length` on entry.
    CallResult call(const char* entry, const std::vector<Arg>& args,
                    size_t buffer_size = 256, size_t initial_length = 256) const;

private:
    void* handle_ = nullptr;
};

#ifdef KOVALT_LIBRARY
inline const Library& kovalt() { static Library lib(KOVALT_LIBRARY); return lib; }
#endif
#ifdef TAMWICK_LIBRARY
inline const Library& tamwick() { static Library lib(TAMWICK_LIBRARY); return lib; }
#endif

}  // namespace rexxtest
