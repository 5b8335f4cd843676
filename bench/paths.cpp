// The file readers on every path of kPathJobs (jobs.h), each run as a whole
// process beside `igzip -dc` and `libdeflate-gunzip -c` doing the same job
// in the same run, timed by the wall clock from the start of the process to
// its end and to the last byte drained from a target pipe.  Our readers run
// in rexxgz_call (call_reader.c).  The CSV columns: path,data,size_bytes,
// reader,seconds,mbps,ratio_to_igzip,ratio_to_libdeflate,result.
#include "bench.h"
#include "jobs.h"
#include "reference.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// What one run of a reader gave: its seconds, and for a target pipe the
// bytes drained and (when asked for) their CRC-32.
struct Run {
    bool ok = false;
    double seconds = 0;
    size_t drained = 0;
    uLong crc = 0;
};

struct Launch {
    const PathJob& path;
    bool ours;
    std::vector<std::string> argv;
    const std::string& packed_bytes;  // the gzip file's bytes, fed to a source pipe
    const std::string& target;        // the target file
};

// Feeds the source pipe and drains the target pipe until both are done.
bool pump(Descriptor& in, Descriptor& out, const std::string& bytes, bool crc, Run* run)
{
    std::vector<unsigned char> buf(1 * MiB);
    size_t fed = 0;
    if (in.fd >= 0 && fcntl(in.fd, F_SETFL, O_NONBLOCK) != 0)
        return false;
    while (in.fd >= 0 || out.fd >= 0) {
        pollfd fds[2];
        nfds_t n = 0;
        if (in.fd >= 0)
            fds[n++] = {in.fd, POLLOUT, 0};
        if (out.fd >= 0)
            fds[n++] = {out.fd, POLLIN, 0};
        if (poll(fds, n, -1) < 0)
            return false;
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in.fd) {
                const ssize_t w = write(in.fd, bytes.data() + fed, bytes.size() - fed);
                if (w < 0 && errno != EAGAIN)
                    return false;
                fed += w > 0 ? static_cast<size_t>(w) : 0;
                if (fed == bytes.size())
                    in.reset();
            } else {
                const ssize_t r = read(out.fd, buf.data(), buf.size());
                if (r < 0)
                    return false;
                if (r == 0)
                    out.reset();
                run->drained += static_cast<size_t>(r);
                if (crc && r > 0)
                    run->crc = crc32(run->crc, buf.data(), static_cast<uInt>(r));
            }
        }
    }
    return true;
}

// Opens a pipe into `read_end` and `write_end` when `wanted`.
bool open_pipe(bool wanted, Descriptor& read_end, Descriptor& write_end)
{
    int p[2];
    if (!wanted)
        return true;
    if (pipe2(p, O_CLOEXEC) != 0)
        return false;
    read_end.fd = p[0];
    write_end.fd = p[1];
    return true;
}

Run run_once(const Launch& job, bool crc)
{
    Run run;
    Descriptor in_r, in_w, out_r, out_w;
    if (!open_pipe(job.path.source == End::pipe, in_r, in_w) ||
        !open_pipe(job.path.target == End::pipe, out_r, out_w))
        return run;
    // Our readers name their target; a command writes to one that is
    // opened for it, as by `>`.
    const char* output = job.ours                       ? nullptr
                         : job.path.target == End::null ? "/dev/null"
                                                        : job.target.c_str();
    // A target file is made anew by each run, as `> new-file` would: one
    // left by the run before would add its truncation to the time.
    if (job.path.target == End::file)
        unlink(job.target.c_str());
    const double begin = now();
    const pid_t pid = start(job.argv, in_r.fd, out_w.fd, output);
    if (pid < 0)
        return run;
    in_r.reset();
    out_w.reset();
    const bool pumped = pump(in_w, out_r, job.packed_bytes, crc, &run);
    const bool exited = finished(pid);
    run.seconds = now() - begin;
    run.ok = pumped && exited;
    return run;
}

std::vector<std::string> reader_argv(const Reader& r, const PathJob& path, const Options& opt,
                                     const std::string& packed, const std::string& target)
{
    if (r.entry) {
        const std::string source = path.source == End::pipe ? "/dev/stdin" : packed;
        const std::string to = path.target == End::pipe   ? "/dev/stdout"
                               : path.target == End::null ? "/dev/null"
                                                          : target;
        return {opt.caller, r.tamwick ? opt.tamwick : opt.kovalt, r.entry, source, to};
    }
    std::vector<std::string> argv = words(r.name);
    if (path.source == End::file)
        argv.push_back(packed);
    return argv;
}

std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int path_rows(const Options& opt)
{
    signal(SIGPIPE, SIG_IGN);
    use_clock(Clock::wall);
    std::vector<const Reader*> readers;
    for (const Reader& r : kReaders)
        if (r.entry || on_path(words(r.name)[0]))
            readers.push_back(&r);
    FILE* csv = opt.csv.empty() ? nullptr : std::fopen(opt.csv.c_str(), "w");
    if (csv)
        std::fprintf(csv, "path,data,size_bytes,reader,seconds,mbps,ratio_to_igzip,ratio_to_libdeflate,result\n");
    std::printf("%-18s %-7s %8s %-21s %9s %9s %12s  goal: at most %.2f of igzip's time\n", "path", "data",
                "size", "reader", "MB/s", "/ igzip", "/ libdeflate", kPathGoal);
    std::fflush(stdout);
    const std::string plain = opt.work + "/path-source";
    const std::string packed = opt.work + "/path-source.gz";
    const std::string target = opt.work + "/path-target";
    bool all = true;
    for (const PathSize& size : kPathSizes) {
        const int rounds = opt.quick ? size.quick_rounds : size.rounds;
        if (rounds == 0)
            continue;
        for (Kind kind : {Kind::text, Kind::binary}) {
            const std::string unit = make_data(kind, std::min(size.bytes, 64 * MiB));
            if (!write_repeated(plain, unit, size.bytes) ||
                !ref_deflate_file(plain.c_str(), packed.c_str(), 6)) {
                std::fprintf(stderr, "bench: cannot write %s\n", packed.c_str());
                return 1;
            }
            unlink(plain.c_str());
            const std::string packed_bytes = read_whole(packed);
            uLong want_crc = crc32(0, nullptr, 0);
            for (size_t at = 0; at < size.bytes; at += unit.size())
                want_crc = crc32(want_crc, reinterpret_cast<const Bytef*>(unit.data()),
                                 static_cast<uInt>(std::min(unit.size(), size.bytes - at)));
            for (const PathJob& path : kPathJobs) {
                std::vector<Launch> jobs;
                for (const Reader* r : readers)
                    jobs.push_back({path, r->entry != nullptr, reader_argv(*r, path, opt, packed, target),
                                    packed_bytes, target});
                // One checked run of each, then the rounds, every reader once
                // per round, the first of them moving on by one each round.
                std::vector<bool> good(jobs.size(), true);
                for (size_t j = 0; j < jobs.size(); ++j) {
                    const Run r = run_once(jobs[j], true);
                    good[j] = r.ok && (path.target == End::pipe
                                           ? r.drained == size.bytes && r.crc == want_crc
                                       : path.target == End::file ? file_holds(target, unit, size.bytes, false)
                                                                  : true);
                }
                std::vector<std::vector<double>> times(jobs.size());
                for (int round = 0; round < rounds; ++round)
                    for (size_t k = 0; k < jobs.size(); ++k) {
                        const size_t j = (k + static_cast<size_t>(round)) % jobs.size();
                        if (!good[j])
                            continue;
                        const Run r = run_once(jobs[j], false);
                        good[j] = r.ok && (path.target != End::pipe || r.drained == size.bytes);
                        times[j].push_back(r.seconds);
                    }
                std::map<std::string, double> seconds;
                for (size_t j = 0; j < jobs.size(); ++j)
                    if (good[j])
                        seconds[readers[j]->name] = median(times[j]);
                const auto vs = [&](const char* other, double s) {
                    return s > 0 && seconds.count(other) ? s / seconds[other] : 0;
                };
                for (size_t j = 0; j < jobs.size(); ++j) {
                    const Reader& r = *readers[j];
                    all = all && good[j];
                    const double s = good[j] ? seconds[r.name] : 0;
                    const double mbps = good[j] ? size.bytes / s / 1e6 : 0.0;
                    const double vs_igzip = vs(kIgzip, s);
                    const double vs_libdeflate = vs(kLibdeflate, s);
                    const char* result = !good[j]                   ? "FAILED"
                                         : !r.entry || vs_igzip == 0 ? ""
                                         : vs_igzip <= kPathGoal     ? "met"
                                                                     : "MISSED";
                    std::printf("%-18s %-7s %8s %-21s %9.1f %9.3f %12.3f  %s\n", path.name, kind_name(kind),
                                size_text(size.bytes).c_str(), r.name, mbps, vs_igzip, vs_libdeflate, result);
                    if (csv)
                        std::fprintf(csv, "%s,%s,%zu,%s,%.6f,%.1f,%.4f,%.4f,%s\n", path.name, kind_name(kind),
                                     size.bytes, r.name, s, mbps, vs_igzip, vs_libdeflate, result);
                }
                std::fflush(stdout);
                unlink(target.c_str());
            }
            unlink(packed.c_str());
        }
    }
    if (csv && std::fclose(csv) != 0)
        all = false;
    return all ? 0 : 1;
}

}  // namespace bench
