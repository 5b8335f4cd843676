// Timing of two jobs that do the same work, taken in turns (A B A B ...),
// so that both see the same state of a shared and noisy machine.
#pragma once

#include <functional>
#include <vector>

namespace bench {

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
