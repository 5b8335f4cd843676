// rexxgz_bench: every worker function of kovalt and tamwick against plain
// zlib doing the same work, and the gzip commands, in one run: the jobs of
// jobs.h.  Times are processor time of the job (--wall: wall-clock time).
// The other modes (bench.h) print the peak resident sizes, the fast
// engines' rows and the file readers' paths.  `rexxgz_bench --help` lists
// the options.
#include "bench.h"
#include "jobs.h"
#include "reference.h"

#include "gzip_ref.h"
#include "rexx_call.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

std::string size_text(size_t n)
{
    char buf[32];
    if (n >= MiB && n % MiB == 0)
        std::snprintf(buf, sizeof buf, "%zu MiB", n / MiB);
    else if (n >= KiB && n % KiB == 0)
        std::snprintf(buf, sizeof buf, "%zu KiB", n / KiB);
    else
        std::snprintf(buf, sizeof buf, "%zu B", n);
    return buf;
}

namespace {

using rexxtest::Entry;
using rexxtest::Library;
using rexxtest::Reply;

constexpr const char kUsage[] =
    "usage: %s [--quick] [--wall] [--only FUNCTION] [--data KIND] [COMMON]  the throughput table\n"
    "       %s --child ...   one part of the table, measured in this process\n"
    "       %s --memory [--quick] [COMMON]   the peak resident sizes\n"
    "       %s --engines [--quick] [COMMON]  the fast engines' rows\n"
    "       %s --paths [--quick] [COMMON]    the file readers' paths\n"
    "       %s --write-data FILE --data KIND --size N   N bytes of a data set\n"
    "COMMON: [--kovalt LIB] [--tamwick LIB] [--work DIR] [--csv FILE]\n";

// What one row of the table measured.
struct Row {
    std::string function;
    std::string dataset;
    size_t size = 0;
    std::string level;
    double ours_mbps = 0;
    double ref_mbps = 0;
    double ratio = 0;
    double overhead_us = NAN;  // shown for calls on 4 KiB and less
    double target = 0;         // least ratio wanted, 0 for none
    bool ok = false;           // both sides worked and were checked
};

std::string_view arg(const Case& c, Arg a)
{
    switch (a) {
    case Arg::data: return c.data();
    case Arg::digit: return c.digit;
    case Arg::count: return c.count;
    case Arg::member: return c.member;
    case Arg::member_count: return c.member_count;
    case Arg::source: return c.source;
    case Arg::packed: return c.packed;
    case Arg::target: return c.target;
    }
    return {};
}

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

bool wanted(const std::string& only, const std::string& name) { return only.empty() || only == name; }

class Bench {
public:
    explicit Bench(const Options& opt)
        : opt_(opt), sizes_(sizes_for(opt.quick)), kovalt_(opt.kovalt.c_str()),
          tamwick_(opt.tamwick.c_str()) {}

    // Every export of the table is there.
    bool ready() const
    {
        bool ok = true;
        for (const Job& job : kJobs)
            if (job.entry && !library(job).entry(job.entry)) {
                std::fprintf(stderr, "bench: %s lacks %s\n",
                             (job.tamwick ? opt_.tamwick : opt_.kovalt).c_str(), job.entry);
                ok = false;
            }
        return ok;
    }

    void run()
    {
        for (const Job& job : kJobs)
            for (Kind kind : kKinds)
                if (wanted(opt_.only, job.function) && wanted(opt_.data, kind_name(kind)))
                    run(job, kind);
    }

    const std::vector<Row>& rows() const { return rows_; }

private:
    const Library& library(const Job& job) const { return job.tamwick ? tamwick_ : kovalt_; }
    std::string path(const char* name) const { return opt_.work + "/" + name; }

    const std::string& data(Kind kind)
    {
        auto it = data_.find(kind);
        if (it == data_.end())
            it = data_.emplace(kind, make_data(kind, sizes_.strings.big)).first;
        return it->second;
    }

    // Commands not installed, and the gate in a build without it, are left out.
    void run(const Job& job, Kind kind)
    {
        if (job.own ? !have_crc_gate() : !job.entry && !on_path(words(job.function)[0]))
            return;
        const ScopeSizes& s = sizes_.of(job.scope);
        std::vector<size_t> sizes = s.all;
        if (s.big && (kind == Kind::text || kind == Kind::zeros))
            sizes.push_back(s.big);
        for (size_t size : sizes)
            for (int level : job.levels && size <= s.levels_up_to ? std::vector<int>{1, 6, 9}
                                                                  : std::vector<int>{6})
                measure(job, kind, size, level);
    }

    void measure(const Job& job, Kind kind, size_t size, int level);
    void add(Row row, const Timing& t, bool checked, bool call);

    const Options& opt_;
    Sizes sizes_;
    Library kovalt_;
    Library tamwick_;
    std::map<Kind, std::string> data_;
    std::vector<Row> rows_;
};

void Bench::measure(const Job& job, Kind kind, size_t size, int level)
{
    Case c{};
    c.unit = data(kind);
    c.size = size;
    c.level = level;
    c.digit = std::to_string(level);
    c.count = std::to_string(size);
    c.source = path("source");
    c.packed = path("source.gz");
    c.target = path("target");
    bool made = true;
    if (job.scope == Scope::strings) {
        if (job.done != Done::member) {  // the readers and the gate read a member
            c.member = reftest::member(std::string(c.data()));
            c.member_count = std::to_string(c.member.size());
        }
        if (job.own)
            c.crc = crc_gate(c.data());
    } else {
        Case packing = c;
        packing.target = c.packed;
        made = write_repeated(c.source, c.unit, size) && (!job.packs || job.packs(packing));
        if (!made)
            std::fprintf(stderr, "bench: cannot write %s\n", c.packed.c_str());
    }
    const size_t argc = std::min(job.argc, kMostArgs);
    std::string_view views[kMostArgs];
    std::vector<std::string> command;
    if (!job.entry && !job.own)
        command = words(job.function);
    for (size_t i = 0; i < argc; ++i) {
        views[i] = arg(c, job.args[i]);
        if (!command.empty())
            command.emplace_back(views[i]);
    }
    const Entry fn = job.entry ? library(job).entry(job.entry) : nullptr;
    const auto ours = [&](bool check) {
        if (job.own)
            return job.own(c);
        if (!job.entry)
            return run_command(command, c.target.c_str());
        const Reply r(fn, job.function, views, argc);
        return r.rc() == 0 && gave(job.done, r.value(), c, check);
    };
    const bool checked = made && ours(true) &&
                         (job.scope == Scope::strings || file_holds(c.target, c.unit, size, !job.packs));
    const Timing t = made ? compare([&] { return ours(false); }, [&] { return job.reference(c); },
                                    sizes_.plan(size))
                          : Timing{0, 0, false};
    Row row;
    row.function = job.function;
    row.dataset = kind_name(kind);
    row.size = size;
    row.level = c.digit;
    row.target = goal_ratio(job.goal, kind, size);
    add(row, t, checked, job.entry != nullptr);
    if (job.scope != Scope::strings)
        for (const std::string* p : {&c.source, &c.packed, &c.target})
            unlink(p->c_str());
}

void Bench::add(Row row, const Timing& t, bool checked, bool call)
{
    row.ok = checked && t.ok && t.ours_s > 0 && t.ref_s > 0;
    if (row.ok) {
        row.ours_mbps = row.size / t.ours_s / 1e6;
        row.ref_mbps = row.size / t.ref_s / 1e6;
        row.ratio = t.ref_s / t.ours_s;
        if (call && row.size <= 4 * KiB)
            row.overhead_us = (t.ours_s - t.ref_s) * 1e6;
    }
    std::printf("%-20s %-7s %8s %5s %10.1f %10.1f %7.3f", row.function.c_str(), row.dataset.c_str(),
                size_text(row.size).c_str(), row.level.c_str(), row.ours_mbps, row.ref_mbps, row.ratio);
    if (!std::isnan(row.overhead_us))
        std::printf(" %9.2f", row.overhead_us);
    else
        std::printf(" %9s", "");
    if (!row.ok)
        std::printf("  FAILED");
    else if (row.target > 0)
        std::printf("  %s %.2f", row.ratio >= row.target ? "met" : "MISSED", row.target);
    std::printf("\n");
    std::fflush(stdout);
    rows_.push_back(row);
}

// Per function: the rows with a target, the least and the median ratio, and
// the rows that missed.
void summary(const std::vector<Row>& rows)
{
    std::vector<std::string> functions;
    for (const Row& r : rows)
        if (r.target > 0 && std::find(functions.begin(), functions.end(), r.function) == functions.end())
            functions.push_back(r.function);
    if (functions.empty())
        return;
    std::printf("\n%-20s %5s %7s %7s %7s  %s\n", "function", "rows", "least", "median", "missed",
                "least at");
    for (const auto& f : functions) {
        std::vector<const Row*> mine;
        for (const Row& r : rows)
            if (r.function == f && r.target > 0 && r.ok)
                mine.push_back(&r);
        if (mine.empty())
            continue;
        std::sort(mine.begin(), mine.end(), [](const Row* a, const Row* b) { return a->ratio < b->ratio; });
        int missed = 0;
        for (const Row* r : mine)
            missed += r->ratio < r->target;
        const Row& least = *mine.front();
        std::printf("%-20s %5zu %7.3f %7.3f %7d  %s %s level %s\n", f.c_str(), mine.size(), least.ratio,
                    mine[mine.size() / 2]->ratio, missed, least.dataset.c_str(),
                    size_text(least.size).c_str(), least.level.c_str());
    }
}

bool write_csv(const std::string& path, const std::vector<Row>& rows)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "function,dataset,size_bytes,level,ours_mbps,reference_mbps,ratio,overhead_us,target,result\n");
    for (const Row& r : rows) {
        std::fprintf(f, "%s,%s,%zu,%s,%.2f,%.2f,%.4f,", r.function.c_str(), r.dataset.c_str(), r.size,
                     r.level.c_str(), r.ours_mbps, r.ref_mbps, r.ratio);
        if (!std::isnan(r.overhead_us))
            std::fprintf(f, "%.3f", r.overhead_us);
        std::fprintf(f, ",");
        if (r.target > 0)
            std::fprintf(f, "%.2f", r.target);
        std::fprintf(f, ",%s\n", !r.ok ? "failed" : r.target == 0 ? "" : r.ratio >= r.target ? "met" : "missed");
    }
    return std::fclose(f) == 0;
}

std::vector<Row> read_csv(const std::string& path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field);
        f.resize(10);
        Row r;
        r.function = f[0];
        r.dataset = f[1];
        r.size = std::strtoull(f[2].c_str(), nullptr, 10);
        r.level = f[3];
        r.ours_mbps = std::atof(f[4].c_str());
        r.ref_mbps = std::atof(f[5].c_str());
        r.ratio = std::atof(f[6].c_str());
        r.overhead_us = f[7].empty() ? NAN : std::atof(f[7].c_str());
        r.target = std::atof(f[8].c_str());
        r.ok = f[9] != "failed";
        rows.push_back(r);
    }
    return rows;
}

// The whole table.  Each function and data set is measured by a child
// process of its own (this program with --child), so that every group starts
// from the same fresh heap: what earlier rows left there would otherwise
// place zlib's working memory differently for the two sides of a row, which
// moved ratios by a tenth and more.
int table(const Options& opt)
{
    std::printf("times: %s\n", clock_name());
    std::printf("%-20s %-7s %8s %5s %10s %10s %7s %9s  %s\n", "function", "data", "size", "level",
                "ours MB/s", "zlib MB/s", "ratio", "us/call+", "target");
    std::fflush(stdout);
    const std::string part = opt.work + "/part.csv";
    std::vector<Row> rows;
    bool ok = true;
    for (const Job& job : kJobs)
        for (Kind kind : kKinds) {
            if (!wanted(opt.only, job.function) || !wanted(opt.data, kind_name(kind)))
                continue;
            std::vector<std::string> args = {opt.self, "--child", "--only", job.function,
                                             "--data", kind_name(kind), "--kovalt", opt.kovalt,
                                             "--tamwick", opt.tamwick, "--work", opt.work,
                                             "--csv", part};
            if (opt.quick)
                args.push_back("--quick");
            if (opt.wall)
                args.push_back("--wall");
            unlink(part.c_str());
            ok = run_command(args, nullptr) && ok;
            const std::vector<Row> got = read_csv(part);
            rows.insert(rows.end(), got.begin(), got.end());
        }
    unlink(part.c_str());
    summary(rows);
    if (!opt.csv.empty() && !write_csv(opt.csv, rows)) {
        std::fprintf(stderr, "bench: cannot write %s\n", opt.csv.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}

int child(const Options& opt)
{
    Bench bench(opt);
    if (!bench.ready())
        return 2;
    bench.run();
    if (!opt.csv.empty() && !write_csv(opt.csv, bench.rows())) {
        std::fprintf(stderr, "bench: cannot write %s\n", opt.csv.c_str());
        return 1;
    }
    for (const Row& r : bench.rows())
        if (!r.ok)
            return 1;
    return 0;
}

// The file readers' table from REXX (readers.rexx) reads data sets written
// by this: `size` bytes of the data set `kind`.
int write_data_file(const Options& opt)
{
    for (Kind k : kKinds)
        if (opt.data == kind_name(k))
            return write_repeated(opt.write_data, make_data(k, std::min(opt.size, 64 * MiB)), opt.size)
                       ? 0 : 1;
    std::fprintf(stderr, "bench: no data set %s\n", opt.data.c_str());
    return 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc >= 2 && std::string(argv[1]) == "--rss-child")
        return rss_child(argc - 2, argv + 2);

    Options opt;
    opt.self = "/proc/self/exe";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        opt.self.assign(self, static_cast<size_t>(n));
    opt.kovalt = KOVALT_LIBRARY;
    opt.tamwick = TAMWICK_LIBRARY;
    opt.caller = CALL_PROGRAM;
    int (*mode)(const Options&) = table;
    const std::map<std::string, int (*)(const Options&)> modes = {
        {"--memory", memory_rows}, {"--engines", engine_rows}, {"--paths", path_rows}};
    const std::map<std::string, std::string*> values = {
        {"--kovalt", &opt.kovalt}, {"--tamwick", &opt.tamwick}, {"--work", &opt.work},
        {"--csv", &opt.csv}, {"--only", &opt.only}, {"--data", &opt.data},
        {"--write-data", &opt.write_data}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = values.find(a);
        if (a == "--quick")
            opt.quick = true;
        else if (a == "--wall")
            opt.wall = true;
        else if (a == "--child")
            opt.child = true;
        else if (modes.count(a))
            mode = modes.at(a);
        else if (value != values.end() && i + 1 < argc)
            *value->second = argv[++i];
        else if (a == "--size" && i + 1 < argc)
            opt.size = std::strtoull(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, kUsage, argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
            return 2;
        }
    }
    if (!opt.write_data.empty())
        return write_data_file(opt);
    if (mode == table && opt.wall)
        use_clock(Clock::wall);
    return mode == table && opt.child ? child(opt) : mode(opt);
}
