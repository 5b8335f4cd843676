// Small file and process helpers shared by the C++ tests.
#pragma once

#include <cstddef>
#include <string>

namespace rexxtest {

// The test's own scratch folder joined with `name`.  CTest names the folder in
// $TEST_SCRATCH and starts the test in it.  A program run without it makes a
// fresh folder under the system's temporary folder before main, names it on
// stderr and works in it, so that nothing lands in the folder it was started
// in (which may be the source tree).
std::string scratch(const std::string& name);

bool write_file(const std::string& path, const std::string& bytes);
// The whole file; `ok` is false when it cannot be read.
std::string read_file(const std::string& path, bool* ok = nullptr);
bool file_exists(const std::string& path);

// Number of open descriptors of this process (entries of /proc/self/fd;
// on Windows, the C run time's descriptors that hold a handle).
int open_fd_count();

// Deterministic data: pseudo-random bytes, and text with line ends,
// 0x0D 0x0A 0x1A and zero bytes inside.
std::string random_bytes(size_t n, unsigned seed = 1);
std::string sample_text(size_t n);
// Text of pseudo-random words in lines of varied length: it compresses about
// as prose does, a few times over, so that the gzip data of a few MB span
// many deflate blocks (sample_text's repeats compress to almost nothing).
std::string word_text(size_t n, unsigned seed = 1);

}  // namespace rexxtest
