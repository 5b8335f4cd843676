// The four file functions of both packages, called as an interpreter calls
// them, and the files they work on.
#pragma once

#include "gzip_ref.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace wintest {

using rexxtest::Arg;
using rexxtest::scratch;

// One file function; `ok` is its result when the whole file was converted
// (tamwick gives the empty string, kovalt "0").  Both say "1" for a fault
// on the source side and "2" for one on the target side.
struct FileFunction {
    const char* entry;
    bool kovalt;
    bool compresses;
    const char* ok;
};

constexpr FileFunction kKvtDeflate{"KVTDEFLATEFILE", true, true, "0"};
constexpr FileFunction kKvtInflate{"KVTINFLATEFILE", true, false, "0"};
constexpr FileFunction kTmwkGzip{"TMWKFILE", false, true, ""};
constexpr FileFunction kTmwkGunzip{"DETMWKFILE", false, false, ""};
constexpr FileFunction kFileFunctions[] = {kKvtDeflate, kKvtInflate, kTmwkGzip, kTmwkGunzip};

inline std::ostream& operator<<(std::ostream& out, const FileFunction& f) { return out << f.entry; }

// The function's result for `source` and `target`; "40" for a rejected call.
inline std::string run(const FileFunction& f, const std::string& source, const std::string& target)
{
    const auto& library = f.kovalt ? rexxtest::kovalt() : rexxtest::tamwick();
    auto r = library.call(f.entry, {Arg(source), Arg(target)});
    return r.rc == 0 ? r.value : std::to_string(r.rc);
}

// Data that text mode would damage: CR LF, a lone LF and CR, Ctrl-Z (which
// ends a text-mode read) and zero bytes, at the start, inside and at the end.
inline std::string binary_data(size_t n, unsigned seed = 7)
{
    std::string out = std::string("\x1A\r\n\n\r\0", 6) + rexxtest::sample_text(n / 2) +
                      rexxtest::random_bytes(n / 2, seed) + std::string("\r\n\x1A\0", 4);
    return out;
}

// A gzip file of `data`, written by zlib, for the functions that decompress.
inline std::string gzip_of(const std::string& data) { return reftest::member(data); }

// The file a function reads: plain data for the compressors, a gzip file
// of it for the others.
inline std::string source_bytes(const FileFunction& f, const std::string& data)
{
    return f.compresses ? data : gzip_of(data);
}

}  // namespace wintest
