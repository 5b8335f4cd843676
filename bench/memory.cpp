/*
 * Measures peak memory in a new process for each package and file size, because a process's peak
 * never falls and would carry over from one measurement to the next. The parent makes a sparse
 * source file and starts its own executable with the child arguments. The child does the round
 * trip and prints its peak to standard output, which is redirected to a report file that the
 * parent reads after the child has exited.
 */
#include "memory.h"

#include "datasets.h"
#include "exports.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace bench {

namespace {

constexpr size_t kStride = 1u << 20;
constexpr size_t kTextPerStride = 4096;

// Reads the kernel's high-water mark of resident memory. atol skips the blanks after the colon and
// stops at the unit; -1 means the line was not found.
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
    // Sets the full length first, so whatever is not written below stays a hole.
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (size_t at = 0; ok && at < size; at += kStride) {
        // Cuts the last piece at the end of the file: a size of 1 MiB + 100 gets 4096 bytes at 0
        // and 100 at 1 MiB.
        const size_t n = std::min(kTextPerStride, size - at);
        ok = pwrite(fd, text.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    // close comes first so that the descriptor is released even when a write failed.
    return close(fd) == 0 && ok;
}

long run_child(const std::string& self, const std::vector<std::string>& argv,
               const std::string& report)
{
    std::vector<char*> args;
    // By convention the first argument is the program itself. The strings belong to the caller and
    // must live until the spawn returns.
    args.push_back(const_cast<char*>(self.c_str()));
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the report as descriptor 1 in the child only; the parent's own output is untouched.
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // Waiting first ensures that the report is complete before it is read. A child killed by a
    // signal counts as failed.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    return kib;
}

}  // namespace

// Expects the arguments after the "--rss-child" flag, so argv[0] is the package name, not the
// program.
int rss_child(int argc, char** argv)
{
    if (argc != 5)
        return 1;
    const std::string package = argv[0];
    Package lib(argv[1]);
    const bool kovalt = package == "kovalt";
    Entry deflate_file = lib.entry(kovalt ? "KVTDEFLATEFILE" : "TMWKFILE");
    Entry inflate_file = lib.entry(kovalt ? "KVTINFLATEFILE" : "DETMWKFILE");
    if (!deflate_file || !inflate_file)
        return 1;
    // kovalt reports success as "0", tamwick as the empty string.
    const auto good = [&](const Outcome& o) {
        return o.rc == 0 && (kovalt ? o.length == 1 && o.first == '0' : o.length == 0);
    };
    if (!good(call(deflate_file, kovalt ? "kvtDeflateFile" : "TmwkFile", argv[2], argv[3])))
        return 1;
    if (!good(call(inflate_file, kovalt ? "kvtInflateFile" : "DetmwkFile", argv[3], argv[4])))
        return 1;
    // Read after both calls, so the figure covers compression and decompression together.
    std::printf("%ld\n", peak_kib());
    return 0;
}

std::vector<MemoryRow> memory_check(const std::string& self, const std::string& kovalt,
                                    const std::string& tamwick, const std::string& work,
                                    size_t small, size_t large)
{
    const std::string text = make_data(Kind::text, kTextPerStride);
    const std::string source = work + "/memory.src";
    const std::string packed = work + "/memory.gz";
    const std::string output = work + "/memory.out";
    const std::string report = work + "/memory.report";
    struct Pkg { const char* name; const std::string& lib; const char* functions; };
    const Pkg pkgs[] = {{"kovalt", kovalt, "kvtDeflateFile + kvtInflateFile"},
                        {"tamwick", tamwick, "TmwkFile + DetmwkFile"}};
    std::vector<MemoryRow> rows;
    // -1 stands for not measured. If the source cannot be made, the loop below stops and such rows
    // end with ok false.
    for (const auto& p : pkgs)
        rows.push_back({p.functions, -1, -1, false});
    // The two sizes must differ: equal ones would both be stored in small_kib and leave large_kib
    // at -1.
    for (size_t size : {small, large}) {
        if (!make_sparse(source, size, text))
            break;
        for (size_t i = 0; i < rows.size(); ++i) {
            const long kib = run_child(self, {"--rss-child", pkgs[i].name, pkgs[i].lib, source,
                                              packed, output}, report);
            (size == small ? rows[i].small_kib : rows[i].large_kib) = kib;
            // Removed after each child, so the next one starts without these files and their disk
            // space is free again.
            unlink(output.c_str());
            unlink(packed.c_str());
        }
        unlink(source.c_str());
    }
    unlink(report.c_str());
    for (auto& r : rows)
        r.ok = r.small_kib > 0 && r.large_kib > 0;
    return rows;
}

}  // namespace bench
