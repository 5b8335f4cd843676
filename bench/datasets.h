// The data the benchmark works on, made by the benchmark itself or read from
// files that every Debian machine has, and the checks, made outside the
// timed runs, that a result holds them: a fast wrong answer must never
// show up as a good ratio.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

enum class Kind { text, binary, random, zeros };

constexpr Kind kKinds[] = {Kind::text, Kind::binary, Kind::random, Kind::zeros};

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

// Writes `size` bytes to `path` by repeating `unit`; false on failure.
bool write_repeated(const std::string& path, std::string_view unit, size_t size);

// The file at `path` holds `size` bytes of `unit` repeated: plain, or as
// gzip data when `gzip` (read through gzread).
bool file_holds(const std::string& path, std::string_view unit, size_t size, bool gzip);

// `member` is one gzip member (FLG 0) of `data`, as zlib reads it.
bool member_holds(std::string_view member, std::string_view data);

}  // namespace bench
