// Peak resident size of a process that compresses and decompresses one file
// with a package's file functions: it must not grow with the file.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct MemoryRow {
    std::string functions;   // e.g. "kvtDeflateFile + kvtInflateFile"
    long small_kib = -1;     // peak resident size for the small file
    long large_kib = -1;     // and for the large one
    bool ok = false;         // both children succeeded
};

// The child's side: argv = package ("kovalt" or "tamwick"), library, source,
// gzip file, output.  Compresses the source, decompresses it again, prints
// its VmHWM in KiB and returns 0, or returns 1 when a call fails.
int rss_child(int argc, char** argv);

// Runs the children for a file of `small` and one of `large` bytes in `work`
// and fills one row per package.
std::vector<MemoryRow> memory_check(const std::string& self, const std::string& kovalt,
                                    const std::string& tamwick, const std::string& work,
                                    size_t small, size_t large);

}  // namespace bench
