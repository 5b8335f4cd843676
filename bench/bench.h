// rexxgz_bench's shared parts (support.cpp): the options, the data sets and
// the checks that a result holds them, the programs it runs, and the timing
// of two jobs in turns.  The throughput table's jobs are in jobs.h.
#pragma once

#include <sys/types.h>
#include <unistd.h>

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
    std::string kovalt, tamwick;
    std::string work = "/tmp";
    std::string only, data;  // one function and one data set of the throughput table
    std::string zlib_only;   // the lib/ folder of a build without the fast engines
    bool quick = false;      // smaller sizes and fewer rounds
    bool wall = false;       // the wall clock instead of processor time
};

std::string size_text(size_t n);  // "4 KiB", "16 MiB", "115 B"
std::string decimal(double value, int places);

// One row of docs/performance.md's table of targets, as Markdown.
void target_row(const std::string& row, const std::string& goal, const std::string& latest,
                bool met);

// Each prints its rows and returns 0 when every job worked: a missed target
// is reported, not failed.
int memory_rows(const Options& opt);  // memory.cpp
int path_rows(const Options& opt);    // paths.cpp

// The data are made by the benchmark itself or read from files that every
// Debian machine has; a result is checked outside the timed runs, so that a
// fast wrong answer never shows up as a good ratio.
enum class Kind { text, binary, random, zeros };
constexpr Kind kKinds[] = {Kind::text, Kind::binary, Kind::random, Kind::zeros};
constexpr const char* kKindNames[] = {"text", "binary", "random", "zeros"};
inline const char* kind_name(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// `size` bytes: text, the files of /usr/share/common-licenses and then
// /usr/share/doc/*/copyright; binary, the regular files of /usr/bin (each
// in name order, at most 16 MiB, repeated to size); random, a fixed-seed
// xorshift generator; zeros.  Empty when no source files are found.
std::string make_data(Kind kind, size_t size);

bool write_repeated(const std::string& path, std::string_view unit, size_t size);

// The file holds `size` bytes of `unit` repeated: plain, or when `gzip` as
// one gzip member that zlib reads.
bool file_holds(const std::string& path, std::string_view unit, size_t size, bool gzip);

// `member` is one gzip member (FLG 0) of `data`, as zlib reads it.
bool member_holds(std::string_view member, std::string_view data);

// An open descriptor, closed when it goes.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int d) : fd(d) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// Runs `argv` (looked up on PATH, SIGPIPE at its default action) as the
// shell runs `program args < in > out`: descriptors `in` and `out` where
// they are not -1, else output to the file `output` (created or emptied)
// where it is not null.  Returns the process id, or -1.
pid_t start(const std::vector<std::string>& argv, int in, int out, const char* output);

// Waits for `pid`; true when it exited with status 0.
bool finished(pid_t pid);

inline bool run_command(const std::vector<std::string>& argv, const char* output)
{
    return finished(start(argv, -1, -1, output));
}

// Two jobs that do the same work are timed in turns (A B A B ...), so that
// both see the same state of a shared and noisy machine: `rounds` samples
// of each, of which the median counts.  A sample repeats its job until it
// lasts `min_sample_s`; with 0, one run a sample and no warm-up run.
struct Plan {
    int rounds;
    double min_sample_s;
};

// cpu: processor time (user and system) of the calling thread plus that of
// finished child processes, so that other load on a shared machine does not
// count; wall: the monotonic clock.
enum class Clock { cpu, wall };
double now(Clock clock);

struct Timing {
    double ours_s = 0;  // median seconds per job
    double ref_s = 0;
    bool ok = true;     // every run of both jobs reported success
};

using Task = std::function<bool()>;  // false: the work failed, and the comparison stops
Timing compare(const Task& ours, const Task& reference, const Plan& plan, Clock clock);

double median(std::vector<double> v);  // `v` not empty

}  // namespace bench
