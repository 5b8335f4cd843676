/*
 * Times two jobs against each other and reduces each side to its median seconds per run. compare()
 * settles how many runs make up a sample, then has sample() read now() before and after each
 * side's runs, in turns. The clock is shared state of the whole process, so use_clock() must come
 * before the comparison it is meant for.
 */
#include "bench.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

namespace {

Clock g_clock = Clock::cpu;

double seconds(const timeval& tv) { return tv.tv_sec + tv.tv_usec * 1e-6; }

}  // namespace

void use_clock(Clock clock) { g_clock = clock; }

const char* clock_name()
{
    return g_clock == Clock::cpu ? "processor time (user + system) of the job, children included"
                                 : "wall-clock time";
}

double now()
{
    timespec ts;
    if (g_clock == Clock::wall) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    }
    // RUSAGE_CHILDREN counts a child only once it has been waited for, so a job must reap its
    // processes before it returns.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    return ts.tv_sec + ts.tv_nsec * 1e-9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

namespace {

// Seconds per run over `repeat` runs of `job`, or a negative value on failure.
double sample(const Task& job, long repeat)
{
    const double start = now();
    for (long i = 0; i < repeat; ++i)
        if (!job())
            return -1;
    return (now() - start) / repeat;
}

}  // namespace

Timing compare(const Task& ours, const Task& reference, const Plan& plan)
{
    Timing t;
    long repeat = 1;
    if (plan.min_sample_s > 0) {
        // One run of each warms caches and gives the repeat count of a sample.
        const double first_ours = sample(ours, 1);
        const double first_ref = sample(reference, 1);
        if (first_ours < 0 || first_ref < 0) {
            t.ok = false;
            return t;
        }
        // The slower job sets the count for both: with 0.05 s wanted and 0.004 s measured,
        // ceil(12.5) gives 13 runs. The floor of 1e-7 avoids dividing by a zero reading.
        const double single = std::max(std::max(first_ours, first_ref), 1e-7);
        repeat = std::max(1L, std::lround(std::ceil(plan.min_sample_s / single)));
    }

    std::vector<double> a, b;
    for (int r = 0; r < plan.rounds; ++r) {
        const double sa = sample(ours, repeat);
        const double sb = sample(reference, repeat);
        if (sa < 0 || sb < 0) {
            t.ok = false;
            return t;
        }
        a.push_back(sa);
        b.push_back(sb);
    }
    t.ours_s = median(a);
    t.ref_s = median(b);
    return t;
}

}  // namespace bench
