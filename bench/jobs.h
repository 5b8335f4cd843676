// What the benchmark measures, as constant tables: the throughput table's
// jobs and their sizes (bench_main.cpp runs them), and the file readers'
// paths (paths.cpp).
#pragma once

#include "bench.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What one row of the throughput table works on: `size` bytes of `unit`
// (a string's first bytes, a file's `unit` repeated) at `level`.
struct Case {
    std::string_view unit;
    size_t size;
    int level;
    std::string digit;         // the level, as an argument
    std::string count;         // the size, as an argument
    std::string member;        // a member of the data at level 6, for the string readers
    std::string member_count;  // its length, as an argument
    uint32_t crc = 0;          // the data's CRC-32, for the gate
    std::string source;        // the data as a file
    std::string packed;        // that file compressed, for the file readers
    std::string target;        // what the function or command writes

    std::string_view data() const { return unit.substr(0, size); }
};

// The arguments of a call or of a command, taken from the Case.
enum class Arg { data, digit, count, member, member_count, source, packed, target };

// What a call gives back when it worked.  A member or the data is checked
// in full before the timed runs; the timed runs look at its length alone.
enum class Done { member, data, zero, nothing };

// Which sizes a job runs at (sizes_for): strings in memory, files, or the
// commands' files.
enum class Scope { strings, files, commands };

// The least ratio (zlib's time over ours) that a row should reach.
enum class Goal { none, string_writer, string_reader, file };

using Work = bool (*)(const Case&);

constexpr size_t kMostArgs = 3;

// One function of the throughput table.  An export of kovalt or tamwick is
// called with `args`; a command (no entry and no own work) is run as
// the words of its name followed by `args`, its output to the target; own
// work (the CRC-32 gate) is timed as it stands.  The row's ratio is against
// `reference`, plain zlib doing the same work.  A reader of gzip files has
// `packs`: a writer's reference, run once with `packed` for its target,
// makes the file that it reads.  Jobs with `levels` run at levels 1, 6 and 9 (up to a size that
// sizes_for gives), the others at 6.
struct Job {
    const char* function;
    Scope scope;
    bool tamwick;
    const char* entry;
    Arg args[kMostArgs];
    size_t argc;
    Done done;
    Work own;
    Work reference;
    Work packs;
    bool levels;
    Goal goal;
};

inline bool zlib_deflate_string(const Case& c) { return ref_deflate_string(c.data(), c.level) > 0; }
inline bool zlib_compress_string(const Case& c) { return ref_compress_string(c.data()) > 0; }
inline bool zlib_inflate_string(const Case& c)
{
    return ref_inflate_string(c.member, c.size) == c.size;
}
inline bool crc_gate_alone(const Case& c) { return crc_gate(c.data()) == c.crc; }
inline bool zlib_deflate_file(const Case& c)
{
    return ref_deflate_file(c.source.c_str(), c.target.c_str(), c.level);
}
inline bool zlib_inflate_file(const Case& c)
{
    return ref_inflate_file(c.packed.c_str(), c.target.c_str());
}
inline bool zlib_gzip_descriptor(const Case& c)
{
    return ref_gzip_descriptor(c.source.c_str(), c.target.c_str());
}
inline bool zlib_gunzip_descriptor(const Case& c)
{
    return ref_gunzip_descriptor(c.packed.c_str(), c.target.c_str());
}

// In the order of the table.  The CRC-32 gate is what the string readers'
// check of the fast engine's output costs: the check alone against zlib's
// inflate of the member (1 / ratio of zlib's time); stored blocks alone are
// left to zlib and pay nothing.  The commands are those a user would run
// instead: `gzip -6 -c` against kvtDeflateFile's reference, the gunzip
// commands (those installed) against kvtInflateFile's on the same file.
inline constexpr Job kJobs[] = {
    {"kvtDeflateString", Scope::strings, false, "KVTDEFLATESTRING", {Arg::data, Arg::digit}, 2,
     Done::member, nullptr, zlib_deflate_string, nullptr, true, Goal::string_writer},
    {"kvtInflateString", Scope::strings, false, "KVTINFLATESTRING", {Arg::member}, 1,
     Done::data, nullptr, zlib_inflate_string, nullptr, false, Goal::string_reader},
    {"TmwkString", Scope::strings, true, "TMWKSTRING", {Arg::count, Arg::data}, 2,
     Done::member, nullptr, zlib_compress_string, nullptr, false, Goal::string_writer},
    {"DetmwkString", Scope::strings, true, "DETMWKSTRING", {Arg::member_count, Arg::member}, 2,
     Done::data, nullptr, zlib_inflate_string, nullptr, false, Goal::string_reader},
    {"CRC-32 gate", Scope::strings, false, nullptr, {}, 0,
     Done::data, crc_gate_alone, zlib_inflate_string, nullptr, false, Goal::none},
    {"kvtDeflateFile", Scope::files, false, "KVTDEFLATEFILE", {Arg::source, Arg::target, Arg::digit}, 3,
     Done::zero, nullptr, zlib_deflate_file, nullptr, true, Goal::file},
    {"kvtInflateFile", Scope::files, false, "KVTINFLATEFILE", {Arg::packed, Arg::target}, 2,
     Done::zero, nullptr, zlib_inflate_file, zlib_deflate_file, true, Goal::file},
    {"TmwkFile", Scope::files, true, "TMWKFILE", {Arg::source, Arg::target}, 2,
     Done::nothing, nullptr, zlib_gzip_descriptor, nullptr, false, Goal::file},
    {"DetmwkFile", Scope::files, true, "DETMWKFILE", {Arg::packed, Arg::target}, 2,
     Done::nothing, nullptr, zlib_gunzip_descriptor, zlib_gzip_descriptor, false, Goal::file},
    {"gzip -6 -c", Scope::commands, false, nullptr, {Arg::source}, 1,
     Done::nothing, nullptr, zlib_deflate_file, nullptr, false, Goal::none},
    {"gzip -dc", Scope::commands, false, nullptr, {Arg::packed}, 1,
     Done::nothing, nullptr, zlib_inflate_file, zlib_deflate_file, false, Goal::none},
    {"pigz -dc", Scope::commands, false, nullptr, {Arg::packed}, 1,
     Done::nothing, nullptr, zlib_inflate_file, zlib_deflate_file, false, Goal::none},
    {"igzip -dc", Scope::commands, false, nullptr, {Arg::packed}, 1,
     Done::nothing, nullptr, zlib_inflate_file, zlib_deflate_file, false, Goal::none},
    {"libdeflate-gunzip -c", Scope::commands, false, nullptr, {Arg::packed}, 1,
     Done::nothing, nullptr, zlib_inflate_file, zlib_deflate_file, false, Goal::none},
};

// The string functions from 64 KiB at least 0.90 of zlib; the string
// readers on text and binary data, from 64 KiB, twice plain zlib (the fast
// engine), and members of 4 KiB and less no slower than zlib, bar the
// noise of a fraction of a microsecond (0.95).  Random bytes and zeros
// keep the writers' bounds, and zeros of 64 MiB and more, which expand
// about 1000 times, the laxer one.  The file functions at least 0.95.
inline double goal_ratio(Goal goal, Kind kind, size_t size)
{
    const double strings = size >= 64 * KiB ? 0.90 : 0;
    const bool compressible = kind == Kind::text || kind == Kind::binary;
    switch (goal) {
    case Goal::none: return 0;
    case Goal::string_writer: return strings;
    case Goal::string_reader:
        if (compressible)
            return size <= 4 * KiB ? 0.95 : size >= 64 * KiB ? 2.0 : strings;
        return kind == Kind::zeros && size >= 64 * MiB ? 0.80 : strings;
    case Goal::file: return 0.95;
    }
    return 0;
}

// The sizes of one scope: every data set at `all`, text and zeros at `big`
// too; jobs with levels run at 1, 6 and 9 up to `levels_up_to` (for the
// strings 1 MiB: at 16 MiB they add minutes and nothing new).
struct ScopeSizes {
    std::vector<size_t> all;
    size_t big;
    size_t levels_up_to;
};

struct Sizes {
    ScopeSizes strings, files, commands;
    Plan small, medium, large;  // the timing of jobs below 16 MiB, up to 64 MiB, and larger

    const ScopeSizes& of(Scope s) const
    {
        return s == Scope::strings ? strings : s == Scope::files ? files : commands;
    }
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
                {{1 * MiB}, 0, 0},
                {3, 0.02}, {3, 0}, {3, 0}};
    return {{{256, 4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB}, 64 * MiB, 1 * MiB},
            {{4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB}, 256 * MiB, 16 * MiB},
            {{1 * MiB, 16 * MiB}, 0, 0},
            {7, 0.05}, {5, 0}, {3, 0}};
}

// The file readers' paths (paths.cpp): each path with each reader, data
// set and size.  Where a reader's data come from or go.  `file`: a regular
// file, named to our readers and to the commands (the commands' output
// through a `>` of their own), made anew by each run; `null`: /dev/null;
// `pipe`: a pipe that the benchmark feeds or drains, the readers'
// /dev/stdin or /dev/stdout.
enum class End { file, null, pipe };

struct PathJob {
    const char* name;
    End source;
    End target;
};

constexpr PathJob kPathJobs[] = {
    {"file to file", End::file, End::file},
    {"file to /dev/null", End::file, End::null},
    {"pipe to pipe", End::pipe, End::pipe},
    {"pipe to file", End::pipe, End::file},
};

// A reader: one of ours, called by a process of its own (rexxgz_call)
// through the export `entry` of kovalt or tamwick, or a command (no entry),
// the words of its name, which write to standard output.
struct Reader {
    const char* name;
    const char* entry;
    bool tamwick;
};

constexpr Reader kReaders[] = {
    {"kvtInflateFile", "KVTINFLATEFILE", false},
    {"DetmwkFile", "DETMWKFILE", true},
    {"igzip -dc", nullptr, false},
    {"libdeflate-gunzip -c", nullptr, false},
};
// The readers' ratios are against these two.
constexpr const char* kIgzip = "igzip -dc";
constexpr const char* kLibdeflate = "libdeflate-gunzip -c";

// Sizes of the uncompressed data and the rounds each is timed (every reader
// once per round, in turns; the median counts).  --quick takes the first
// two with their quick rounds.
struct PathSize {
    size_t bytes;
    int rounds;
    int quick_rounds;
};

constexpr PathSize kPathSizes[] = {
    {1 * MiB, 21, 9},
    {16 * MiB, 9, 5},
    {256 * MiB, 3, 0},
};

// The most time our readers may take for igzip's on any path.
constexpr double kPathGoal = 1.10;

}  // namespace bench
