// Calls a package's exports the way Regina does: the library is loaded with
// dlopen, each export is looked up by its upper-case name, arguments are
// RXSTRINGs, the result buffer holds 256 bytes, and result storage that the
// function allocated is released with RexxFreeMemory once it has been read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

using Entry = unsigned long (*)(const char* name, unsigned long argc, void* argv,
                                const char* queue, void* retstr);

class Package {
public:
    explicit Package(const std::string& path);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The export `upper`, or null when the library lacks it.
    Entry entry(const char* upper) const;

private:
    void* handle_ = nullptr;
};

struct Outcome {
    unsigned long rc = 0;   // 0 or 40
    size_t length = 0;      // retstr's length after the call
    int first = -1;         // the result's first byte, -1 when it is empty
};

// Calls `fn` under the REXX name `name` with up to three arguments.  When
// `value` is given, the result's bytes are copied into it (for checks made
// outside the timed runs).
Outcome call(Entry fn, const char* name, std::string_view a0, std::string_view a1,
             std::string* value = nullptr);
Outcome call(Entry fn, const char* name, std::string_view a0, std::string_view a1,
             std::string_view a2, std::string* value = nullptr);
Outcome call(Entry fn, const char* name, std::string_view a0, std::string* value = nullptr);

}  // namespace bench
