// Peak resident size of a process that compresses and decompresses one file
// with a package's file functions (this program with --rss-child): it must
// not grow with the file.
#include "bench.h"

#include "rexx_call.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

namespace {

constexpr size_t kStride = 1u << 20;
constexpr size_t kTextPerStride = 4096;

struct Package {
    const char* name;
    const char* functions;
    const char* deflate_entry;
    const char* deflate_name;
    const char* inflate_entry;
    const char* inflate_name;
    const char* done;  // what both functions give on success
};

constexpr Package kPackages[] = {
    {"kovalt", "kvtDeflateFile + kvtInflateFile", "KVTDEFLATEFILE", "kvtDeflateFile",
     "KVTINFLATEFILE", "kvtInflateFile", "0"},
    {"tamwick", "TmwkFile + DetmwkFile", "TMWKFILE", "TmwkFile", "DETMWKFILE", "DetmwkFile", ""},
};

long peak_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A file of `size` bytes, mostly holes (zeros that cost no disk), with 4 KiB
// of text at the start of every MiB so that deflate has work to do.
bool make_sparse(const std::string& path, size_t size, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (size_t at = 0; ok && at < size; at += kStride) {
        const size_t n = std::min(kTextPerStride, size - at);
        ok = pwrite(fd, text.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    return close(fd) == 0 && ok;
}

// The peak of one child on `source`, or -1.
long child_peak(const Options& opt, const Package& p, const std::string& lib,
                const std::string& source)
{
    const std::string packed = opt.work + "/memory.gz";
    const std::string output = opt.work + "/memory.out";
    const std::string report = opt.work + "/memory.report";
    long kib = -1;
    if (run_command({opt.self, "--rss-child", p.name, lib, source, packed, output}, report.c_str()))
        std::ifstream(report) >> kib;
    for (const std::string* f : {&packed, &output, &report})
        unlink(f->c_str());
    return kib;
}

}  // namespace

int rss_child(int argc, char** argv)
{
    if (argc != 5)
        return 1;
    for (const Package& p : kPackages) {
        if (p.name != std::string(argv[0]))
            continue;
        const rexxtest::Library lib(argv[1]);
        const rexxtest::Entry deflate_file = lib.entry(p.deflate_entry);
        const rexxtest::Entry inflate_file = lib.entry(p.inflate_entry);
        if (!deflate_file || !inflate_file)
            return 1;
        const auto good = [&](rexxtest::Entry fn, const char* name, const char* from, const char* to) {
            const rexxtest::Reply r(fn, name, {from, to});
            return r.rc() == 0 && r.value() == p.done;
        };
        if (!good(deflate_file, p.deflate_name, argv[2], argv[3]) ||
            !good(inflate_file, p.inflate_name, argv[3], argv[4]))
            return 1;
        std::printf("%ld\n", peak_kib());
        return 0;
    }
    return 1;
}

int memory_rows(const Options& opt)
{
    const size_t sizes[] = {16 * MiB, opt.quick ? 256 * MiB : 1024 * MiB};
    const std::string text = make_data(Kind::text, kTextPerStride);
    const std::string source = opt.work + "/memory.src";
    long peaks[2][std::size(kPackages)] = {};
    for (size_t s = 0; s < 2; ++s) {
        const bool made = make_sparse(source, sizes[s], text);
        for (size_t i = 0; i < std::size(kPackages); ++i)
            peaks[s][i] = made ? child_peak(opt, kPackages[i], i == 0 ? opt.kovalt : opt.tamwick, source)
                               : -1;
        unlink(source.c_str());
    }
    std::printf("%-34s %14s %14s %10s  %s\n", "functions", ("peak " + size_text(sizes[0])).c_str(),
                ("peak " + size_text(sizes[1])).c_str(), "growth", "target < 1024 KiB");
    bool all = true;
    for (size_t i = 0; i < std::size(kPackages); ++i) {
        const long small = peaks[0][i], large = peaks[1][i], growth = large - small;
        const bool ok = small > 0 && large > 0;
        const char* result = !ok ? "FAILED" : growth < 1024 ? "met" : "MISSED";
        all = all && ok;
        std::printf("%-34s %11ld KiB %11ld KiB %6ld KiB  %s\n", kPackages[i].functions, small, large,
                    growth, result);
    }
    for (size_t i = 0; i < std::size(kPackages); ++i)
        target_row(std::string(kPackages[i].functions) + ", peak growth from " + size_text(sizes[0]) +
                       " to " + size_text(sizes[1]),
                   "under 1024 KiB", std::to_string(peaks[1][i] - peaks[0][i]) + " KiB",
                   peaks[1][i] - peaks[0][i] < 1024);
    return all ? 0 : 1;
}

}  // namespace bench
