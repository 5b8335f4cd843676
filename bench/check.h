// Checks, made outside the timed runs, that a function really did its work:
// a fast wrong answer must never show up as a good ratio.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// `member` is one gzip member (FLG 0) whose deflate data, CRC-32 and ISIZE
// are those of `data`.
bool member_holds(std::string_view member, std::string_view data);

// The file at `path` holds `size` bytes of `unit` repeated.
bool file_holds(const std::string& path, const std::string& unit, size_t size);

// The gzip file at `path` decompresses (through gzread) to `size` bytes of
// `unit` repeated.
bool gzip_file_holds(const std::string& path, const std::string& unit, size_t size);

}  // namespace bench
