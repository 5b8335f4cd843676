// rexxgz_bench's parts, which its modes share: the options of the command
// line (bench_main.cpp), the data sets and the checks that a result holds
// them (datasets.cpp), the programs it runs (command.cpp) and the timing
// of two jobs in turns (measure.cpp).  The throughput table's jobs are in
// jobs.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;

struct Options {
    std::string self;        // this program
    std::string caller;      // rexxgz_call (call_reader.c)
    std::string kovalt;      // the libraries
    std::string tamwick;
    std::string work = "/tmp";
    std::string only;        // one function of the throughput table
    std::string data;        // one data set
    std::string zlib_only;   // the libraries' folder of a build without the fast engines
    bool quick = false;      // smaller sizes and fewer rounds
    bool wall = false;       // the wall clock instead of processor time
};

// "4 KiB", "16 MiB", "115 B".
std::string size_text(size_t n);

// `value` with `places` decimals.
std::string decimal(double value, int places);

// One row of docs/performance.md's table of targets, as Markdown: what is
// measured, its goal, the latest figure, whether it is met.
void target_row(const std::string& row, const std::string& goal, const std::string& latest,
                bool met);

// The modes.  Each prints its table, then its rows of targets, and returns
// 0 when every job worked (a missed target is reported, not failed).
int memory_rows(const Options& opt);  // memory.cpp
int path_rows(const Options& opt);    // paths.cpp

// The data, made by the benchmark itself or read from files that every
// Debian machine has, and the checks, made outside the timed runs, that a
// result holds them: a fast wrong answer must never show up as a good ratio.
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

// Programs, run as the shell would run `program args < in > out`.  start
// runs `argv` (looked up on PATH, SIGPIPE at its default action) with
// standard input from descriptor `in` and standard output to descriptor
// `out` where they are not -1, else output to the file `output` (created
// or emptied) where it is not null.  Returns the process id, or -1.
pid_t start(const std::vector<std::string>& argv, int in, int out, const char* output);

// Waits for `pid`; true when it exited with status 0.
bool finished(pid_t pid);

// start and finished: `argv` with its output to `output`, or with the
// standard streams of this process when `output` is null.
bool run_command(const std::vector<std::string>& argv, const char* output);

// The words of `text`, split at spaces: a command as the tables name it.
std::vector<std::string> words(const std::string& text);

// True when `program` is found on PATH, as start would find it.
bool on_path(const std::string& program);

// Timing of two jobs that do the same work, taken in turns (A B A B ...),
// so that both see the same state of a shared and noisy machine: `rounds`
// samples of each, of which the median counts.
struct Plan {
    int rounds;            // samples of each job; the median is reported
    double min_sample_s;   // a sample repeats its job until it lasts this long;
                           // 0: one run per sample and no warm-up run
};

// What a sample measures.  cpu: processor time (user and system) of the
// calling thread plus that of finished child processes, so that other load
// on a shared machine does not count; wall: the monotonic clock.
enum class Clock { cpu, wall };
void use_clock(Clock clock);
const char* clock_name();

struct Timing {
    double ours_s = 0;     // median seconds per job
    double ref_s = 0;
    bool ok = true;        // every run of both jobs reported success
};

// A task returns false when its work failed; the comparison then stops.
using Task = std::function<bool()>;

Timing compare(const Task& ours, const Task& reference, const Plan& plan);

// Seconds on the chosen clock.
double now();

// The median of `v` (not empty).
double median(std::vector<double> v);

}  // namespace bench
