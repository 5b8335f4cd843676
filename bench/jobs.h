// The throughput table's jobs and their sizes, as constant tables
// (bench_main.cpp runs them).
#pragma once

#include "bench.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What one row works on: `size` bytes of `unit` (a string's first bytes, a
// file's `unit` repeated) at `level`.
struct Case {
    std::string_view unit;
    size_t size;
    int level;
    std::string digit;         // the level, as an argument
    std::string count;         // the size, as an argument
    std::string member;        // a member of the data at level 6, for the string readers
    std::string member_count;  // its length, as an argument
    std::string source;        // the data as a file
    std::string packed;        // that file compressed, for the file readers
    std::string target;        // what the function writes

    std::string_view data() const { return unit.substr(0, size); }
};

// The zlib references (docs/performance.md lists what each does).
bool ref_deflate_file(const Case& c);       // kvtDeflateFile
bool ref_inflate_file(const Case& c);       // kvtInflateFile
bool ref_gzip_descriptor(const Case& c);    // TmwkFile
bool ref_gunzip_descriptor(const Case& c);  // DetmwkFile
bool ref_deflate_string(const Case& c);     // kvtDeflateString
bool ref_compress_string(const Case& c);    // TmwkString
bool ref_inflate_string(const Case& c);     // kvtInflateString, DetmwkString

// The arguments of a call, taken from the Case.
enum class Arg { data, digit, count, member, member_count, source, packed, target };

// What a call gives back when it worked.  A member or the data is checked
// in full before the timed runs; the timed runs look at its length alone.
enum class Done { member, data, zero, nothing };

// The least ratio (zlib's time over ours) that a row should reach.
enum class Goal { string_writer, string_reader, file };

constexpr size_t kMostArgs = 3;

// One function: the export `entry` of kovalt or tamwick called with `args`,
// against `reference`.  A file reader's `packs` makes the file it reads.
// Jobs with `levels` run at levels 1, 6 and 9 (up to Scope::levels_up_to),
// the others at 6.
struct Job {
    const char* function;
    bool files;
    bool tamwick;
    const char* entry;
    Arg args[kMostArgs];
    size_t argc;
    Done done;
    bool (*reference)(const Case&);
    bool (*packs)(const Case&);
    bool levels;
    Goal goal;
};

inline constexpr Job kJobs[] = {
    {"kvtDeflateString", false, false, "KVTDEFLATESTRING", {Arg::data, Arg::digit}, 2,
     Done::member, ref_deflate_string, nullptr, true, Goal::string_writer},
    {"kvtInflateString", false, false, "KVTINFLATESTRING", {Arg::member}, 1,
     Done::data, ref_inflate_string, nullptr, false, Goal::string_reader},
    {"TmwkString", false, true, "TMWKSTRING", {Arg::count, Arg::data}, 2,
     Done::member, ref_compress_string, nullptr, false, Goal::string_writer},
    {"DetmwkString", false, true, "DETMWKSTRING", {Arg::member_count, Arg::member}, 2,
     Done::data, ref_inflate_string, nullptr, false, Goal::string_reader},
    {"kvtDeflateFile", true, false, "KVTDEFLATEFILE", {Arg::source, Arg::target, Arg::digit}, 3,
     Done::zero, ref_deflate_file, nullptr, true, Goal::file},
    {"kvtInflateFile", true, false, "KVTINFLATEFILE", {Arg::packed, Arg::target}, 2,
     Done::zero, ref_inflate_file, ref_deflate_file, true, Goal::file},
    {"TmwkFile", true, true, "TMWKFILE", {Arg::source, Arg::target}, 2,
     Done::nothing, ref_gzip_descriptor, nullptr, false, Goal::file},
    {"DetmwkFile", true, true, "DETMWKFILE", {Arg::packed, Arg::target}, 2,
     Done::nothing, ref_gunzip_descriptor, ref_gzip_descriptor, false, Goal::file},
};

// The string functions from 64 KiB at least 0.90 of zlib; the string
// readers on text and binary data twice zlib from 64 KiB (the fast engine),
// and no slower than zlib at 4 KiB and less, bar the noise of a fraction of
// a microsecond (0.95).  Zeros of 64 MiB and more, which expand about 1000
// times, the laxer 0.80.  The file functions at least 0.95.
inline double goal_ratio(Goal goal, Kind kind, size_t size)
{
    const double strings = size >= 64 * KiB ? 0.90 : 0;
    const bool compressible = kind == Kind::text || kind == Kind::binary;
    switch (goal) {
    case Goal::string_writer: return strings;
    case Goal::string_reader:
        if (compressible)
            return size <= 4 * KiB ? 0.95 : size >= 64 * KiB ? 2.0 : strings;
        return kind == Kind::zeros && size >= 64 * MiB ? 0.80 : strings;
    case Goal::file: return 0.95;
    }
    return 0;
}

// Every data set at `all`, text and zeros at `big` too; levels 1, 6 and 9
// up to `levels_up_to` (for strings 1 MiB: at 16 MiB they add minutes and
// nothing new).
struct Scope {
    std::vector<size_t> all;
    size_t big;
    size_t levels_up_to;
};

struct Sizes {
    Scope strings, files;
    Plan small, medium, large;  // jobs below 16 MiB, up to 64 MiB, and larger

    const Plan& plan(size_t size) const
    {
        return size < 16 * MiB ? small : size < 64 * MiB ? medium : large;
    }
};

inline Sizes sizes_for(bool quick)
{
    if (quick)
        return {{{256, 4 * KiB, 64 * KiB, 1 * MiB}, 16 * MiB, 1 * MiB},
                {{4 * KiB, 64 * KiB, 1 * MiB}, 32 * MiB, 16 * MiB},
                {3, 0.02}, {3, 0}, {3, 0}};
    return {{{256, 4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB}, 64 * MiB, 1 * MiB},
            {{4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB}, 256 * MiB, 16 * MiB},
            {7, 0.05}, {5, 0}, {3, 0}};
}

}  // namespace bench
