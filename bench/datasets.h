// The data the benchmark works on, made by the benchmark itself or read from
// files that every Debian machine has.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

enum class Kind { text, binary, random, zeros };

const char* kind_name(Kind kind);

// `size` bytes of the kind:
//  text   the files of /usr/share/common-licenses and /usr/share/doc/*/copyright
//         concatenated (at most 16 MiB of them), repeated to size;
//  binary the regular files of /usr/bin in name order concatenated (at most
//         16 MiB), repeated to size;
//  random bytes of a fixed-seed xorshift generator;
//  zeros  zero bytes.
// Returns an empty string when no source files are found.
std::string make_data(Kind kind, size_t size);

// Writes `size` bytes to `path` by repeating `data`; false on failure.
bool write_repeated(const std::string& path, const std::string& data, size_t size);

}  // namespace bench
