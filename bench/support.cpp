/*
 * Makes benchmark input, checks output, runs commands and times a task against its reference.
 * make_data builds the bytes, write_repeated lays a unit down in a file as often as a size needs,
 * and file_holds and member_holds check that results expand to the expected bytes. A pid from
 * start belongs in finished, which reaps the child; the CPU clock of now counts a child only after
 * that. compare samples both tasks through now and reduces the samples with median.
 */
#include "bench.h"

#include "gzip_ref.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace bench {

// Picks the largest unit that divides n exactly, so nothing is rounded: 1572864 gives "1536 KiB",
// not 1.5 MiB, and 1000 gives "1000 B".
std::string size_text(size_t n)
{
    const size_t unit = n >= MiB && n % MiB == 0 ? MiB : n >= KiB && n % KiB == 0 ? KiB : 1;
    return std::to_string(n / unit) + (unit == MiB ? " MiB" : unit == KiB ? " KiB" : " B");
}

std::string decimal(double value, int places)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", places, value);
    return buf;
}

void target_row(const std::string& row, const std::string& goal, const std::string& latest,
                bool met)
{
    std::printf("| %s | %s | %s | %s |\n", row.c_str(), goal.c_str(), latest.c_str(),
                met ? "yes" : "no");
    std::fflush(stdout);
}

namespace {

// Upper bound on the bytes gathered from system files; make_data repeats them when a larger size
// is asked for.
constexpr size_t kSourceCap = 16 * MiB;

void append_file(std::string& out, const std::string& path)
{
    struct stat st;
    if (out.size() >= kSourceCap || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::ifstream in(path, std::ios::binary);
    char buf[65536];
    // The last, short read sets the stream's fail state but still has a gcount above zero, so
    // testing the count rather than the stream keeps the file's tail.
    while (out.size() < kSourceCap && in.read(buf, sizeof buf).gcount() > 0)
        out.append(buf, std::min(static_cast<size_t>(in.gcount()), kSourceCap - out.size()));
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    // readdir gives no particular order; sorting makes the gathered data the same from run to run
    // while the files stay the same.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Text and binary data come from installed files, so the result is empty, whatever the size, when
// none of them can be read. The other kinds always give exactly `size` bytes.
std::string make_data(Kind kind, size_t size)
{
    std::string unit;
    if (kind == Kind::text) {
        for (const auto& p : entries("/usr/share/common-licenses"))
            append_file(unit, p);
        for (const auto& p : entries("/usr/share/doc"))
            append_file(unit, p + "/copyright");
    } else if (kind == Kind::binary) {
        for (const auto& p : entries("/usr/bin"))
            append_file(unit, p);
    } else if (kind == Kind::zeros) {
        return std::string(size, '\0');
    } else {
        std::string out(size, '\0');
        // The fixed start makes every run produce the same bytes. It must not be zero, since the
        // shifts and XORs below would then yield zero for ever.
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < size; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // Each state supplies eight bytes, lowest first; with size 10 the second state fills
            // only bytes 8 and 9.
            for (size_t j = 0; j < 8 && i + j < size; ++j)
                out[i + j] = static_cast<char>(x >> (8 * j));
        }
        return out;
    }
    std::string out;
    out.reserve(unit.empty() ? 0 : size);
    while (!unit.empty() && out.size() < size)
        out.append(unit, 0, std::min(unit.size(), size - out.size()));
    return out;
}

bool write_repeated(const std::string& path, std::string_view unit, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    // The last piece is cut to fit: a 4-byte unit and size 10 write 4, 4 and 2 bytes. An empty
    // unit must not enter the loop, as `done` would never advance.
    for (size_t done = 0; out && !unit.empty() && done < size; done += unit.size())
        out.write(unit.data(), static_cast<std::streamsize>(std::min(unit.size(), size - done)));
    // Flushing here brings out write errors that the stream's buffer would otherwise hide until
    // the destructor.
    return (!unit.empty() || size == 0) && out.flush();
}

// Read in pieces below malloc's mmap threshold: a large block freed here
// would raise that threshold for the timed runs that follow.
bool file_holds(const std::string& path, std::string_view unit, size_t size, bool gzip)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f || unit.empty())
        return f && gzclose(f) == Z_OK && size == 0;
    std::vector<char> buf(64 * KiB);
    size_t left = size;
    size_t at = 0;  // in unit
    bool same = true;
    int got;
    while (same && (got = gzread(f, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
        const size_t n = static_cast<size_t>(got);
        // Checked before the subtraction, because `left` is unsigned and would wrap on a file
        // longer than expected.
        same = n <= left;
        left -= same ? n : 0;
        for (size_t i = 0; same && i < n;) {
            // Compares up to the nearer end, of the chunk or of the unit. With a 5-byte unit, a
            // 12-byte chunk goes as 5, 5 and 2, and `at` stays 2 for the next chunk.
            const size_t k = std::min(n - i, unit.size() - at);
            same = std::memcmp(buf.data() + i, unit.data() + at, k) == 0;
            at = (at + k) % unit.size();
            i += k;
        }
    }
    // gzread copies a file that is not gzip data as it stands.
    same = same && got == 0 && left == 0 && (gzdirect(f) != 0) == !gzip;
    // gzclose stands first so that the file is closed on a mismatch too.
    return gzclose(f) == Z_OK && same;
}

bool member_holds(std::string_view member, std::string_view data)
{
    const std::string m(member);
    std::string back;
    bool exact = false;
    // Byte 3 of a gzip header holds the flags; zero means no optional fields follow the ten fixed
    // bytes.
    return m.size() > 3 && m[3] == 0 && reftest::inflate_with(m, 16 + MAX_WBITS, &back, &exact) &&
           exact && back == data;
}

// posix_spawn does not copy the benchmark's large address space as a fork
// would, so the time measured is the command's own.
pid_t start(const std::vector<std::string>& argv, int in, int out, const char* output)
{
    // These pointers borrow the strings in `argv`, which outlive the spawn call.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    // A descriptor in `out` takes precedence over the path in `output`; with neither, the child
    // keeps the parent's standard output.
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else if (output)
        posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The paths' rows ignore SIGPIPE; the programs they run get the default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipe_signal);
    // Without this flag the signal set above has no effect, and an ignored SIGPIPE would stay
    // ignored in the new program.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

// The pid test comes first because start returns -1 on failure, and waitpid would take -1 as any
// child.
bool finished(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

double now(Clock clock)
{
    timespec ts;
    clock_gettime(clock == Clock::wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &ts);
    const double own = ts.tv_sec + ts.tv_nsec * 1e-9;
    if (clock == Clock::wall)
        return own;
    // RUSAGE_CHILDREN covers only children already waited for, so a task must reap its command
    // before it returns for that CPU time to fall within its sample.
    rusage c;
    getrusage(RUSAGE_CHILDREN, &c);
    return own + c.ru_utime.tv_sec + c.ru_utime.tv_usec * 1e-6 + c.ru_stime.tv_sec +
           c.ru_stime.tv_usec * 1e-6;
}

// Sorts its own copy; an even count averages the middle two, so 4, 1, 3, 2 gives 2.5. `v` must not
// be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

Timing compare(const Task& ours, const Task& reference, const Plan& plan, Clock clock)
{
    // Seconds per run over `repeat` runs, or a negative value on failure.
    const auto sample = [clock](const Task& job, long repeat) {
        const double begin = now(clock);
        for (long i = 0; i < repeat; ++i)
            if (!job())
                return -1.0;
        return (now(clock) - begin) / repeat;
    };
    long repeat = 1;
    if (plan.min_sample_s > 0) {
        // One run of each warms caches and gives the repeat count of a sample.
        const double a = sample(ours, 1), b = sample(reference, 1);
        if (a < 0 || b < 0)
            return {0, 0, false};
        // The slower task sets one count for both: a 1 s minimum with runs of 0.3 s and 0.1 s
        // gives 4. The 1e-7 floor prevents division by zero when the clock shows no time passing.
        repeat = std::max(1L, std::lround(std::ceil(plan.min_sample_s / std::max({a, b, 1e-7}))));
    }
    std::vector<double> a, b;
    // The tasks alternate within each round, so a slow change in the machine's speed touches both
    // sets of samples.
    for (int r = 0; r < plan.rounds; ++r) {
        a.push_back(sample(ours, repeat));
        b.push_back(sample(reference, repeat));
        if (a.back() < 0 || b.back() < 0)
            return {0, 0, false};
    }
    return {median(a), median(b), true};
}

}  // namespace bench
