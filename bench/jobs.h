// The file readers' paths and the readers timed on them (paths.cpp runs
// them): each path with each reader, data set and size.
#pragma once

#include <cstddef>

namespace bench {

// Where a reader's data come from or go.  `file`: a regular file, named to
// our readers and to the commands (the commands' output through a `>` of
// their own), made anew by each run; `null`: /dev/null; `pipe`: a pipe that the benchmark feeds or
// drains, the readers' /dev/stdin or /dev/stdout.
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
// through the export `entry` of kovalt or tamwick, or a command with
// its option for writing to standard output.
struct Reader {
    const char* name;
    const char* entry;      // null for a command
    bool tamwick;
    const char* program;    // null for ours
    const char* option;
};

constexpr Reader kReaders[] = {
    {"kvtInflateFile", "KVTINFLATEFILE", false, nullptr, nullptr},
    {"DetmwkFile", "DETMWKFILE", true, nullptr, nullptr},
    {"igzip -dc", nullptr, false, "igzip", "-dc"},
    {"libdeflate-gunzip -c", nullptr, false, "libdeflate-gunzip", "-c"},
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
    {size_t{1} << 20, 21, 9},
    {size_t{16} << 20, 9, 5},
    {size_t{256} << 20, 3, 0},
};

// The most time our readers may take for igzip's on any path.
constexpr double kPathGoal = 1.10;

}  // namespace bench
