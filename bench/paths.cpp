// The file readers as whole processes (rexxgz_call, call_reader.c), timed
// by the wall clock from the start of the process to its end and to the
// last byte drained from a target pipe; medians of runs taken in turns.
//  - Six paths, ours against `igzip -dc` doing the same job in the same run.
//  - Many short members, and the peak resident size from a pipe, against
//    the same readers of a build without the fast engines (--zlib-only).
#include "bench.h"

#include "gzip_ref.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace bench {
namespace {

// Where a reader's data come from or go: a file named to the readers (igzip
// writes through a `>` of its own), /dev/null, a pipe that the benchmark
// feeds or drains (the readers' /dev/stdin or /dev/stdout), a FIFO that it
// feeds, named to the readers.
enum class End { file, null, pipe, fifo };

struct Path {
    const char* name;
    End source;
    End target;
};

constexpr Path kPaths[] = {
    {"file -> file", End::file, End::file},   {"file -> /dev/null", End::file, End::null},
    {"file -> pipe", End::file, End::pipe},   {"pipe -> file", End::pipe, End::file},
    {"pipe -> pipe", End::pipe, End::pipe},   {"FIFO -> file", End::fifo, End::file},
};

struct Reader {
    const char* name;
    const char* entry;
    bool tamwick;
};

constexpr Reader kOurs[] = {{"kvtInflateFile", "KVTINFLATEFILE", false},
                            {"DetmwkFile", "DETMWKFILE", true}};

// The most time ours may take for the other's.
constexpr double kGoal = 1.05;
constexpr long kPipePeakGoalKib = 2048;

// One reader on a path, with what it reads (the bytes fed to a pipe or
// FIFO, or the file `source`) and where it writes.
struct Job {
    Path path;
    std::vector<std::string> argv;
    const std::string* packed;
    std::string source;
    std::string target;
};

// What one run gave: its seconds, and for a target pipe the bytes drained
// and their CRC-32.
struct Run {
    bool ok = false;
    double seconds = 0;
    size_t drained = 0;
    uLong crc = crc32(0, nullptr, 0);
};

// Feeds `in` and drains `out` until both are done; false after a minute
// without progress (a reader that stopped reading a FIFO it holds open).
bool pump(Fd& in, Fd& out, const std::string& bytes, Run* run)
{
    std::vector<unsigned char> buf(1 * MiB);
    size_t fed = 0;
    if (in.fd >= 0 && fcntl(in.fd, F_SETFL, O_NONBLOCK) != 0)
        return false;
    while (in.fd >= 0 || out.fd >= 0) {
        pollfd fds[2] = {{in.fd, POLLOUT, 0}, {out.fd, POLLIN, 0}};
        if (poll(fds, 2, 60 * 1000) <= 0)
            return false;
        if (fds[0].revents) {
            const ssize_t w = write(in.fd, bytes.data() + fed, bytes.size() - fed);
            if (w < 0 && errno != EAGAIN)
                return false;
            fed += w > 0 ? static_cast<size_t>(w) : 0;
            if (fed == bytes.size())
                in.reset();
        }
        if (fds[1].revents) {
            const ssize_t r = read(out.fd, buf.data(), buf.size());
            if (r < 0)
                return false;
            if (r == 0)
                out.reset();
            run->drained += static_cast<size_t>(r);
            run->crc = crc32(run->crc, buf.data(), static_cast<uInt>(r));
        }
    }
    return true;
}

bool open_pipe(bool wanted, Fd& read_end, Fd& write_end)
{
    int p[2] = {-1, -1};
    const bool ok = !wanted || pipe2(p, O_CLOEXEC) == 0;
    read_end.fd = p[0];
    write_end.fd = p[1];
    return ok;
}

Run run_once(const Job& job)
{
    Run run;
    Fd in_r, in_w, out_r, out_w;
    if (!open_pipe(job.path.source == End::pipe, in_r, in_w) ||
        !open_pipe(job.path.target == End::pipe, out_r, out_w))
        return run;
    // A FIFO held open both ways never blocks the reader's open, and is at
    // its end once the benchmark closes it.
    if (job.path.source == End::fifo && (in_w.fd = open(job.source.c_str(), O_RDWR | O_CLOEXEC)) < 0)
        return run;
    if (job.path.target == End::file)  // made anew by each run, as `> new-file` would
        unlink(job.target.c_str());
    const char* output = job.argv[0] != "igzip"          ? nullptr
                         : job.path.target == End::null ? "/dev/null"
                                                        : job.target.c_str();
    const double begin = now(Clock::wall);
    const pid_t pid = start(job.argv, in_r.fd, out_w.fd, output);
    if (pid < 0)
        return run;
    in_r.reset();
    out_w.reset();
    const bool pumped = pump(in_w, out_r, in_w.fd >= 0 ? *job.packed : std::string(), &run);
    run.ok = finished(pid) && pumped;
    run.seconds = now(Clock::wall) - begin;
    return run;
}

// `reader` null: igzip; `lib_dir` empty: the libraries of this build.
Job make_job(const Reader* reader, const std::string& lib_dir, const Path& path, const Options& opt,
             const std::string* packed)
{
    Job job{path, {}, packed, opt.work + (path.source == End::fifo ? "/paths.fifo" : "/paths.gz"),
            opt.work + "/paths.out"};
    const std::string source = path.source == End::pipe ? "/dev/stdin" : job.source;
    if (!reader) {
        job.argv = {"igzip", "-dc"};
        if (path.source != End::pipe)
            job.argv.push_back(source);
        return job;
    }
    const char* file = reader->tamwick ? "/libtamwick.so" : "/libkovalt.so";
    job.argv = {opt.caller,
                lib_dir.empty() ? (reader->tamwick ? opt.tamwick : opt.kovalt) : lib_dir + file,
                reader->entry, source,
                path.target == End::pipe   ? "/dev/stdout"
                : path.target == End::null ? "/dev/null"
                                           : job.target};
    return job;
}

// The jobs in turns, `rounds` times after a checked run of each: their
// median seconds, 0 for one that failed or gave other data than `plain`.
std::vector<double> in_turns(const std::vector<Job>& jobs, const std::string& plain, int rounds)
{
    const uLong want = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()),
                             static_cast<uInt>(plain.size()));
    std::vector<std::vector<double>> times(jobs.size());
    std::vector<bool> bad(jobs.size());
    for (int round = -1; round < rounds; ++round)
        for (size_t k = 0; k < jobs.size(); ++k) {
            const size_t j = (k + static_cast<size_t>(round + 1)) % jobs.size();
            if (bad[j])
                continue;
            const Run r = run_once(jobs[j]);
            const End target = jobs[j].path.target;
            bad[j] = !r.ok || (target == End::pipe && (r.drained != plain.size() || r.crc != want)) ||
                     (round < 0 && target == End::file &&
                      !file_holds(jobs[j].target, plain, plain.size(), false));
            if (round >= 0)
                times[j].push_back(r.seconds);
        }
    std::vector<double> results;
    for (size_t j = 0; j < jobs.size(); ++j)
        results.push_back(bad[j] || times[j].empty() ? 0 : median(times[j]));
    unlink(jobs[0].target.c_str());
    return results;
}

// One target row: ours over the other's time; false when a side failed.
bool report(const std::string& row, const std::string& other, double ours, double theirs)
{
    const double ratio = ours > 0 && theirs > 0 ? ours / theirs : 0;
    target_row(row, "at most " + decimal(kGoal, 2) + " of " + other, decimal(ratio, 3),
               ratio > 0 && ratio <= kGoal);
    return ratio > 0;
}

// Members of 10 bytes, 3 KB and 30 KB of text, one after another, and the
// peak resident size from a pipe, against the zlib-only build.
bool zlib_only_rows(const Options& opt, const std::string& gz)
{
    bool all = true;
    const size_t total = opt.quick ? 512 * KiB : 2 * MiB;
    for (size_t member : {size_t{10}, size_t{3000}, size_t{30000}}) {
        const std::string text = make_data(Kind::text, member);
        std::string plain, packed;
        for (size_t at = 0; at + member <= total; at += member) {
            plain += text;
            packed += reftest::member(text);
        }
        if (!write_repeated(gz, packed, packed.size()))
            return false;
        for (const Path& path : {kPaths[1], kPaths[3]})
            for (const Reader& r : kOurs) {
                const std::vector<double> got = in_turns({make_job(&r, "", path, opt, &packed),
                                                          make_job(&r, opt.zlib_only, path, opt, &packed)},
                                                         plain, 5);
                all = report(std::string(r.name) + ", " + std::to_string(member) + "-byte members, " +
                                 path.name,
                             "zlib-only", got[0], got[1]) && all;
            }
    }
    const size_t size = opt.quick ? 16 * MiB : 256 * MiB;
    const std::string plain = make_data(Kind::text, size);
    const std::string packed = reftest::member(plain);
    const std::string peak_file = opt.work + "/paths.peak";
    for (const Reader& r : kOurs) {
        long peak[2] = {-1, -1};
        for (int build = 0; build < 2; ++build) {
            std::vector<Job> jobs = {make_job(&r, build ? opt.zlib_only : "", kPaths[3], opt, &packed)};
            jobs[0].argv.push_back(peak_file);
            if (in_turns(jobs, plain, 1)[0] > 0)
                std::ifstream(peak_file) >> peak[build];
            unlink(peak_file.c_str());
        }
        const long more = peak[0] - peak[1];
        const bool ok = peak[0] > 0 && peak[1] > 0;
        all = all && ok;
        target_row(std::string(r.name) + ", peak from a pipe, " + size_text(size),
                   "within 2048 KiB of zlib-only", std::to_string(more) + " KiB",
                   ok && more <= kPipePeakGoalKib);
    }
    return all;
}

}  // namespace

int path_rows(const Options& opt)
{
    signal(SIGPIPE, SIG_IGN);
    const std::string gz = opt.work + "/paths.gz", fifo = opt.work + "/paths.fifo";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0 || !run_command({"igzip", "--version"}, "/dev/null")) {
        std::fprintf(stderr, "bench: the paths need a FIFO in %s and igzip\n", opt.work.c_str());
        return 1;
    }
    bool all = true;
    std::printf("| row | goal | latest | met |\n|---|---|---|---|\n");
    const std::vector<size_t> sizes = opt.quick ? std::vector<size_t>{16 * MiB}
                                                : std::vector<size_t>{64 * MiB, 256 * MiB};
    for (size_t size : sizes) {
        const std::string plain = make_data(Kind::text, size);
        const std::string packed = reftest::member(plain);
        if (!write_repeated(gz, packed, packed.size()))
            return 1;
        for (const Path& path : kPaths) {
            std::vector<Job> jobs = {make_job(nullptr, "", path, opt, &packed)};
            for (const Reader& r : kOurs)
                jobs.push_back(make_job(&r, "", path, opt, &packed));
            const std::vector<double> got = in_turns(jobs, plain, size > 64 * MiB ? 3 : 5);
            for (size_t j = 1; j < jobs.size(); ++j)
                all = report(std::string(kOurs[j - 1].name) + ", " + path.name + ", " + size_text(size),
                             "igzip -dc", got[j], got[0]) && all;
        }
    }
    if (opt.zlib_only.empty())
        std::printf("(no --zlib-only LIBDIR: the rows against the zlib-only build are left out)\n");
    else
        all = zlib_only_rows(opt, gz) && all;
    unlink(gz.c_str());
    unlink(fifo.c_str());
    return all ? 0 : 1;
}

}  // namespace bench
