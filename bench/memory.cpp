// Peak resident size of the file functions, each call a process of its own
// (rexxgz_call reports its peak): a package's writer, then its reader, on a
// file of 16 MiB and on one of 1 GiB (--quick: 256 MiB).  It must not grow
// with the file.
#include "bench.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {
namespace {

constexpr size_t kStride = 1 * MiB;
constexpr size_t kTextPerStride = 4096;

struct Package {
    const char* functions;
    bool tamwick;
    const char* deflate_entry;
    const char* inflate_entry;
};

constexpr Package kPackages[] = {
    {"kvtDeflateFile + kvtInflateFile", false, "KVTDEFLATEFILE", "KVTINFLATEFILE"},
    {"TmwkFile + DetmwkFile", true, "TMWKFILE", "DETMWKFILE"},
};

// A file of `size` bytes, mostly holes (zeros that cost no disk), with 4 KiB
// of text at the start of every MiB so that deflate has work to do.
bool make_sparse(const std::string& path, size_t size, const std::string& text)
{
    const Fd f(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    bool ok = f.fd >= 0 && ftruncate(f.fd, static_cast<off_t>(size)) == 0;
    for (size_t at = 0; ok && at < size; at += kStride) {
        const size_t n = std::min(kTextPerStride, size - at);
        ok = pwrite(f.fd, text.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    return ok;
}

// The peak in KiB of one call of `entry` from `source` to `target`, or -1.
long call_peak(const Options& opt, const Package& p, const char* entry, const std::string& source,
               const std::string& target)
{
    const std::string peak = opt.work + "/memory.peak";
    long kib = -1;
    if (run_command({opt.caller, p.tamwick ? opt.tamwick : opt.kovalt, entry, source, target, peak},
                    nullptr))
        std::ifstream(peak) >> kib;
    unlink(peak.c_str());
    return kib;
}

}  // namespace

int memory_rows(const Options& opt)
{
    const size_t sizes[] = {16 * MiB, opt.quick ? 256 * MiB : 1024 * MiB};
    const std::string text = make_data(Kind::text, kTextPerStride);
    const std::string source = opt.work + "/memory.src", packed = opt.work + "/memory.gz",
                      output = opt.work + "/memory.out";
    long peaks[2][std::size(kPackages)] = {};
    for (size_t s = 0; s < 2; ++s) {
        const bool made = make_sparse(source, sizes[s], text);
        for (size_t i = 0; i < std::size(kPackages); ++i) {
            const Package& p = kPackages[i];
            const long deflate = made ? call_peak(opt, p, p.deflate_entry, source, packed) : -1;
            const long inflate = deflate > 0 ? call_peak(opt, p, p.inflate_entry, packed, output) : -1;
            peaks[s][i] = inflate > 0 ? std::max(deflate, inflate) : -1;
        }
        for (const std::string* f : {&source, &packed, &output})
            unlink(f->c_str());
    }
    std::printf("%-34s %14s %14s %10s  %s\n", "functions", ("peak " + size_text(sizes[0])).c_str(),
                ("peak " + size_text(sizes[1])).c_str(), "growth", "target < 1024 KiB");
    bool all = true;
    for (size_t i = 0; i < std::size(kPackages); ++i) {
        const long small = peaks[0][i], large = peaks[1][i], growth = large - small;
        all = all && small > 0 && large > 0;
        std::printf("%-34s %11ld KiB %11ld KiB %6ld KiB  %s\n", kPackages[i].functions, small, large,
                    growth, small <= 0 || large <= 0 ? "FAILED" : growth < 1024 ? "met" : "MISSED");
    }
    // A row whose calls failed is not met, whatever its difference.
    for (size_t i = 0; i < std::size(kPackages); ++i)
        target_row(std::string(kPackages[i].functions) + ", peak growth from " + size_text(sizes[0]) +
                       " to " + size_text(sizes[1]),
                   "under 1024 KiB", std::to_string(peaks[1][i] - peaks[0][i]) + " KiB",
                   peaks[0][i] > 0 && peaks[1][i] > 0 && peaks[1][i] - peaks[0][i] < 1024);
    return all ? 0 : 1;
}

}  // namespace bench
