// rexxgz_bench: every worker function of kovalt and tamwick against plain
// zlib doing the same work, the jobs of jobs.h, timed by the processor time
// of the job (--wall: the wall clock).  --memory prints the peak resident
// sizes (memory.cpp), --paths the file readers' paths (paths.cpp).
#include "bench.h"
#include "jobs.h"

#include "gzip_ref.h"
#include "rexx_call.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bench {
namespace {

using rexxtest::Library;

// Whether a call's result is what `done` says; `check`: in full.
bool gave(Done done, std::string_view value, const Case& c, bool check)
{
    switch (done) {
    case Done::member: return check ? member_holds(value, c.data()) : value.size() >= 20;
    case Done::data: return check ? value == c.data() : value.size() == c.size;
    case Done::zero: return value == "0";
    case Done::nothing: return value.empty();
    }
    return false;
}

// One row: the two sides timed in turns, after a checked run of ours.
// Prints the row; returns the ratio (zlib's time over ours), 0 on failure.
double measure(const Options& opt, const Job& job, const Library& library, Kind kind,
               std::string_view unit, size_t size, int level, double goal)
{
    const std::string at = opt.work + "/";
    Case c{unit, size, level, std::to_string(level), std::to_string(size), "", "",
           at + "source", at + "source.gz", at + "target"};
    bool made = true;
    if (job.files) {
        Case packing = c;
        packing.target = c.packed;
        made = write_repeated(c.source, c.unit, size) && (!job.packs || job.packs(packing));
    } else if (job.done != Done::member) {  // the readers read a member
        c.member = reftest::member(std::string(c.data()));
        c.member_count = std::to_string(c.member.size());
    }
    const std::string_view by_arg[] = {c.data(),     c.digit,  c.count,  c.member,
                                       c.member_count, c.source, c.packed, c.target};  // as Arg
    std::string_view views[kMostArgs];
    for (size_t i = 0; i < job.argc; ++i)
        views[i] = by_arg[static_cast<int>(job.args[i])];
    const rexxtest::Entry fn = library.entry(job.entry);
    const auto ours = [&](bool check) {
        const rexxtest::Reply r(fn, job.function, views, job.argc);
        return r.rc() == 0 && gave(job.done, r.value(), c, check);
    };
    const bool checked = made && fn && ours(true) &&
                         (!job.files || file_holds(c.target, c.unit, size, !job.packs));
    const Timing t = checked ? compare([&] { return ours(false); }, [&] { return job.reference(c); },
                                       sizes_for(opt.quick).plan(size),
                                       opt.wall ? Clock::wall : Clock::cpu)
                             : Timing{0, 0, false};
    const bool ok = t.ok && t.ours_s > 0 && t.ref_s > 0;
    const double ratio = ok ? t.ref_s / t.ours_s : 0;
    const std::string more = ok && size <= 4 * KiB ? decimal((t.ours_s - t.ref_s) * 1e6, 2) : "";
    const std::string verdict = !ok        ? "  FAILED"
                                : goal > 0 ? (ratio >= goal ? "  met " : "  MISSED ") + decimal(goal, 2)
                                           : "";
    std::printf("%-17s %-7s %8s %5d %10.1f %10.1f %7.3f %9s%s\n", job.function, kind_name(kind),
                size_text(size).c_str(), level, ok ? size / t.ours_s / 1e6 : 0.0,
                ok ? size / t.ref_s / 1e6 : 0.0, ratio, more.c_str(), verdict.c_str());
    std::fflush(stdout);
    for (const std::string* p : {&c.source, &c.packed, &c.target})
        unlink(p->c_str());
    return ratio;
}

// One function on one data set, in this process; then its target rows: the
// least ratio of the rows with each goal.
int child(const Options& opt)
{
    const auto job = std::find_if(std::begin(kJobs), std::end(kJobs),
                                  [&](const Job& j) { return opt.only == j.function; });
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](Kind k) { return opt.data == kind_name(k); });
    if (job == std::end(kJobs) || kind == std::end(kKinds))
        return 2;
    const Library library((job->tamwick ? opt.tamwick : opt.kovalt).c_str());
    const Sizes sizes = sizes_for(opt.quick);
    const Scope& s = job->files ? sizes.files : sizes.strings;
    std::vector<size_t> all = s.all;
    if (*kind == Kind::text || *kind == Kind::zeros)
        all.push_back(s.big);
    const std::string unit = make_data(*kind, sizes.strings.big);
    std::map<double, double> least;  // by goal
    bool ok = true;
    for (size_t size : all)
        for (int level : job->levels && size <= s.levels_up_to ? std::vector<int>{1, 6, 9}
                                                              : std::vector<int>{6}) {
            const double goal = goal_ratio(job->goal, *kind, size);
            const double ratio = measure(opt, *job, library, *kind, unit, size, level, goal);
            ok = ok && ratio > 0;
            if (goal > 0)
                least[goal] = least.count(goal) ? std::min(least[goal], ratio) : ratio;
        }
    for (const auto& [goal, ratio] : least)
        target_row(std::string(job->function) + ", " + kind_name(*kind),
                   "at least " + decimal(goal, 2) + " of zlib", decimal(ratio, 3), ratio >= goal);
    return ok ? 0 : 1;
}

// The whole table.  Each function and data set runs in a child process of
// its own (--child), so that every group starts from a fresh heap: what
// earlier rows left there placed zlib's working memory differently for the
// two sides of a row, which moved ratios by a tenth and more.
int table(const Options& opt)
{
    std::printf("times: %s\n", opt.wall ? "wall-clock time"
                                        : "processor time (user + system) of the job, children included");
    std::printf("%-17s %-7s %8s %5s %10s %10s %7s %9s  %s\n", "function", "data", "size", "level",
                "ours MB/s", "zlib MB/s", "ratio", "us/call+", "target");
    std::fflush(stdout);
    bool ok = true;
    for (const Job& job : kJobs)
        for (Kind kind : kKinds) {
            if ((!opt.only.empty() && opt.only != job.function) ||
                (!opt.data.empty() && opt.data != kind_name(kind)))
                continue;
            std::vector<std::string> args = {opt.self,    "--child",  "--only",  job.function,
                                             "--data",    kind_name(kind), "--kovalt", opt.kovalt,
                                             "--tamwick", opt.tamwick, "--work",  opt.work};
            if (opt.quick)
                args.push_back("--quick");
            if (opt.wall)
                args.push_back("--wall");
            ok = run_command(args, nullptr) && ok;
        }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    Options opt;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    opt.self = n > 0 ? std::string(self, static_cast<size_t>(n)) : "/proc/self/exe";
    opt.caller = CALL_PROGRAM;
    opt.kovalt = KOVALT_LIBRARY;
    opt.tamwick = TAMWICK_LIBRARY;
    int (*mode)(const Options&) = table;
    const std::map<std::string, int (*)(const Options&)> modes = {
        {"--memory", memory_rows}, {"--paths", path_rows}, {"--child", child}};
    const std::map<std::string, std::string*> values = {
        {"--kovalt", &opt.kovalt}, {"--tamwick", &opt.tamwick}, {"--work", &opt.work},
        {"--only", &opt.only},     {"--data", &opt.data},       {"--zlib-only", &opt.zlib_only}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = values.find(a);
        if (a == "--quick" || a == "--wall")
            (a == "--quick" ? opt.quick : opt.wall) = true;
        else if (modes.count(a))
            mode = modes.at(a);
        else if (value != values.end() && i + 1 < argc)
            *value->second = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--memory | --paths [--zlib-only LIBDIR]] [--quick] [--wall]"
                         " [--only FUNCTION] [--data KIND]\n"
                         "       [--kovalt LIB] [--tamwick LIB] [--work DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    return mode(opt);
}
