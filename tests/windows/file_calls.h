// The four file functions of both packages, called as an interpreter calls
// them, and the files they work on.
#pragma once

#include "file_functions.h"
#include "gzip_ref.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace wintest {

using rexxtest::Arg;
using rexxtest::scratch;

using rexxtest::FileFunction;
using rexxtest::kDetmwkFile;
using rexxtest::kFileFunctions;
using rexxtest::kKvtDeflateFile;
using rexxtest::kKvtInflateFile;
using rexxtest::kTmwkFile;

// The function's result for `source` and `target`; "40" for a rejected call.
inline std::string run(const FileFunction& f, const std::string& source, const std::string& target)
{
    auto r = f.library().call(f.entry, {Arg(source), Arg(target)});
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
    return f.reads_gzip ? gzip_of(data) : data;
}

}  // namespace wintest
