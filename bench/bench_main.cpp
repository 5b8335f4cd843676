// rexxgz_bench: every worker function of kovalt and tamwick against plain zlib
// doing the same work, and the gzip command, in one run.
//
//   rexxgz_bench [--quick] [--wall] [--only FUNCTION] [--data KIND] [--kovalt LIB]
//                [--tamwick LIB] [--work DIR] [--csv FILE]   the throughput table
//
// Times are processor time of the job (--wall: wall-clock time).
//   rexxgz_bench --child ...                    one part of the table, measured in
//                                               this process (what each child does)
//   rexxgz_bench --memory [--quick] [--kovalt LIB] [--tamwick LIB] [--work DIR]
//                [--csv FILE]                     the peak resident sizes
//   rexxgz_bench --write-data FILE --data KIND --size N
//                                               N bytes of a data set, for readers.rexx
//   rexxgz_bench --engines [--quick] [--kovalt LIB] [--tamwick LIB] [--work DIR]
//                [--csv FILE]                     the fast engines' rows (engines.h)
//   rexxgz_bench --paths [--quick] [--kovalt LIB] [--tamwick LIB] [--work DIR]
//                [--csv FILE]                     the file readers' paths (paths.h)
#include "check.h"
#include "command.h"
#include "datasets.h"
#include "engines.h"
#include "exports.h"
#include "measure.h"
#include "memory.h"
#include "paths.h"
#include "reference.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bench {
namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;
constexpr int kDefaultLevel = 6;

struct Options {
    std::string self;
    std::string caller;
    std::string kovalt;
    std::string tamwick;
    std::string work = "/tmp";
    std::string csv;
    std::string only;
    std::string data;
    std::string write_data;  // --write-data FILE: writes --size bytes of --data
    size_t size = 0;
    bool quick = false;
    bool memory = false;
    bool engines = false;
    bool paths = false;
    bool wall = false;
    bool child = false;
};

// What one row of the table measured.
struct Row {
    std::string function;
    std::string dataset;
    size_t size = 0;
    std::string level;
    double ours_mbps = 0;
    double ref_mbps = 0;
    double ratio = 0;
    double overhead_us = NAN;   // shown for 4 KiB strings
    double target = 0;          // least ratio wanted, 0 for none
    bool ok = false;            // both sides worked and were checked
};

struct Sizes {
    std::vector<size_t> strings;  // every data set
    size_t big_string;            // text and zeros only
    std::vector<size_t> files;
    size_t big_file;
    std::vector<size_t> command;  // the gzip command
    Plan small;                   // plans for jobs below 16 MiB, up to 64 MiB, and larger
    Plan medium;
    Plan large;
};

Sizes sizes_for(bool quick)
{
    if (quick)
        return {{256, 4 * KiB, 64 * KiB, 1 * MiB}, 16 * MiB, {4 * KiB, 64 * KiB, 1 * MiB}, 32 * MiB,
                {1 * MiB}, {3, 0.02}, {3, 0}, {3, 0}};
    return {{256, 4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB}, 64 * MiB, {4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB},
            256 * MiB, {1 * MiB, 16 * MiB}, {7, 0.05}, {5, 0}, {3, 0}};
}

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

class Bench {
public:
    Bench(const Options& opt)
        : opt_(opt), sizes_(sizes_for(opt.quick)), kovalt_(opt.kovalt), tamwick_(opt.tamwick) {}

    bool ready() const
    {
        bool ok = true;
        for (const char* e : {"KVTDEFLATEFILE", "KVTINFLATEFILE", "KVTDEFLATESTRING", "KVTINFLATESTRING"})
            if (!kovalt_.entry(e)) {
                std::fprintf(stderr, "bench: %s lacks %s\n", opt_.kovalt.c_str(), e);
                ok = false;
            }
        for (const char* e : {"TMWKFILE", "DETMWKFILE", "TMWKSTRING", "DETMWKSTRING"})
            if (!tamwick_.entry(e)) {
                std::fprintf(stderr, "bench: %s lacks %s\n", opt_.tamwick.c_str(), e);
                ok = false;
            }
        return ok;
    }

    void run();
    const std::vector<Row>& rows() const { return rows_; }

private:
    bool wanted(const char* function) const
    {
        return opt_.only.empty() || opt_.only == function;
    }
    const Plan& plan_for(size_t size) const
    {
        return size < 16 * MiB ? sizes_.small : size < 64 * MiB ? sizes_.medium : sizes_.large;
    }
    const std::string& data(Kind kind);
    void add(Row row, const Timing& t, bool checked, size_t bytes);
    std::string path(const char* name) const { return opt_.work + "/" + name; }

    void strings(Kind kind, size_t size, bool all_levels);
    void files(Kind kind, size_t size, bool all_levels);
    void command(Kind kind, size_t size);

    const Options& opt_;
    Sizes sizes_;
    Package kovalt_;
    Package tamwick_;
    std::map<Kind, std::string> data_;
    std::vector<Row> rows_;
};

const std::string& Bench::data(Kind kind)
{
    auto it = data_.find(kind);
    if (it == data_.end())
        it = data_.emplace(kind, make_data(kind, sizes_.big_string)).first;
    return it->second;
}

void Bench::add(Row row, const Timing& t, bool checked, size_t bytes)
{
    row.ok = checked && t.ok && t.ours_s > 0 && t.ref_s > 0;
    if (row.ok) {
        row.ours_mbps = bytes / t.ours_s / 1e6;
        row.ref_mbps = bytes / t.ref_s / 1e6;
        row.ratio = t.ref_s / t.ours_s;
        if (row.size <= 4 * KiB && row.function != "CRC-32 gate")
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

// The string readers on text and binary data: from 64 KiB, twice plain
// zlib (the fast engine); members of 4 KiB and less no slower than zlib,
// bar the noise of a fraction of a microsecond (0.95).  Random bytes and
// zeros keep the other functions' bounds, and zeros of 64 MiB and more,
// which expand about 1000 times, the laxer one.
double string_reader_target(Kind kind, size_t size, double others)
{
    if (kind == Kind::text || kind == Kind::binary)
        return size <= 4 * KiB ? 0.95 : size >= 64 * KiB ? 2.0 : others;
    return kind == Kind::zeros && size >= 64 * MiB ? 0.80 : others;
}

// kvtDeflateString, kvtInflateString, TmwkString, DetmwkString on `size`
// bytes of the data set.
void Bench::strings(Kind kind, size_t size, bool all_levels)
{
    const std::string_view input(data(kind).data(), size);
    const std::string count = std::to_string(size);
    const Plan& plan = plan_for(size);
    const double target = size >= 64 * KiB ? 0.90 : 0;
    const std::vector<int> levels = all_levels ? std::vector<int>{1, 6, 9} : std::vector<int>{6};

    if (wanted("kvtDeflateString")) {
        const Entry fn = kovalt_.entry("KVTDEFLATESTRING");
        for (int level : levels) {
            const std::string digit = std::to_string(level);
            std::string member;
            const Outcome o = call(fn, "kvtDeflateString", input, digit, &member);
            const bool checked = o.rc == 0 && member_holds(member, input);
            const Timing t = compare(
                [&] { const Outcome r = call(fn, "kvtDeflateString", input, digit);
                      return r.rc == 0 && r.length >= 20; },
                [&] { return ref_deflate_string(input, level) > 0; }, plan);
            add({"kvtDeflateString", kind_name(kind), size, digit, 0, 0, 0, NAN, target}, t, checked, size);
        }
    }
    if (!wanted("kvtInflateString") && !wanted("TmwkString") && !wanted("DetmwkString") &&
        !wanted("CRC-32 gate"))
        return;
    const std::string member = make_member(input, kDefaultLevel);
    const std::string member_count = std::to_string(member.size());
    const double inflate_target = string_reader_target(kind, size, target);
    if (wanted("kvtInflateString")) {
        const Entry fn = kovalt_.entry("KVTINFLATESTRING");
        std::string back;
        const Outcome o = call(fn, "kvtInflateString", member, &back);
        const bool checked = o.rc == 0 && back == input;
        const Timing t = compare(
            [&] { const Outcome r = call(fn, "kvtInflateString", member);
                  return r.rc == 0 && r.length == size; },
            [&] { return ref_inflate_string(member, size) == size; }, plan);
        add({"kvtInflateString", kind_name(kind), size, "6", 0, 0, 0, NAN, inflate_target}, t, checked, size);
    }
    if (wanted("TmwkString")) {
        const Entry fn = tamwick_.entry("TMWKSTRING");
        std::string made;
        const Outcome o = call(fn, "TmwkString", count, input, &made);
        const bool checked = o.rc == 0 && member_holds(made, input);
        const Timing t = compare(
            [&] { const Outcome r = call(fn, "TmwkString", count, input);
                  return r.rc == 0 && r.length >= 20; },
            [&] { return ref_compress_string(input) > 0; }, plan);
        add({"TmwkString", kind_name(kind), size, "6", 0, 0, 0, NAN, target}, t, checked, size);
    }
    if (wanted("DetmwkString")) {
        const Entry fn = tamwick_.entry("DETMWKSTRING");
        std::string back;
        const Outcome o = call(fn, "DetmwkString", member_count, member, &back);
        const bool checked = o.rc == 0 && back == input;
        const Timing t = compare(
            [&] { const Outcome r = call(fn, "DetmwkString", member_count, member);
                  return r.rc == 0 && r.length == size; },
            [&] { return ref_inflate_string(member, size) == size; }, plan);
        add({"DetmwkString", kind_name(kind), size, "6", 0, 0, 0, NAN, inflate_target}, t, checked, size);
    }
    // What the string readers' CRC-32 gate costs: the check alone against
    // zlib's inflate of the member (1 / ratio of zlib's time).  Stored
    // blocks alone are left to zlib and pay nothing.
    if (wanted("CRC-32 gate") && have_crc_gate()) {
        const uint32_t want = crc_gate(input);
        const Timing t = compare([&] { return crc_gate(input) == want; },
                                 [&] { return ref_inflate_string(member, size) == size; }, plan);
        add({"CRC-32 gate", kind_name(kind), size, "6", 0, 0, 0, NAN, 0}, t, true, size);
    }
}

// The four file functions on a file of `size` bytes of the data set.
void Bench::files(Kind kind, size_t size, bool all_levels)
{
    const std::string& unit = data(kind);
    const std::string source = path("source");
    const std::string packed = path("source.gz");
    const std::string target = path("target");
    if (!write_repeated(source, unit, size)) {
        std::fprintf(stderr, "bench: cannot write %s\n", source.c_str());
        return;
    }
    const Plan& plan = plan_for(size);
    const std::vector<int> levels = all_levels ? std::vector<int>{1, 6, 9} : std::vector<int>{6};
    const auto status0 = [](const Outcome& o) { return o.rc == 0 && o.length == 1 && o.first == '0'; };
    const auto empty = [](const Outcome& o) { return o.rc == 0 && o.length == 0; };

    for (int level : levels) {
        const std::string digit = std::to_string(level);
        if (wanted("kvtDeflateFile")) {
            const Entry fn = kovalt_.entry("KVTDEFLATEFILE");
            const bool checked = status0(call(fn, "kvtDeflateFile", source, target, digit)) &&
                                 gzip_file_holds(target, unit, size);
            const Timing t = compare(
                [&] { return status0(call(fn, "kvtDeflateFile", source, target, digit)); },
                [&] { return ref_deflate_file(source.c_str(), target.c_str(), level); }, plan);
            add({"kvtDeflateFile", kind_name(kind), size, digit, 0, 0, 0, NAN, 0.95}, t, checked, size);
        }
        if (wanted("kvtInflateFile")) {
            const Entry fn = kovalt_.entry("KVTINFLATEFILE");
            const bool checked = ref_deflate_file(source.c_str(), packed.c_str(), level) &&
                                 status0(call(fn, "kvtInflateFile", packed, target)) &&
                                 file_holds(target, unit, size);
            const Timing t = compare(
                [&] { return status0(call(fn, "kvtInflateFile", packed, target)); },
                [&] { return ref_inflate_file(packed.c_str(), target.c_str()); }, plan);
            add({"kvtInflateFile", kind_name(kind), size, digit, 0, 0, 0, NAN, 0.95}, t, checked, size);
        }
    }
    if (wanted("TmwkFile")) {
        const Entry fn = tamwick_.entry("TMWKFILE");
        const bool checked = empty(call(fn, "TmwkFile", source, target)) &&
                             gzip_file_holds(target, unit, size);
        const Timing t = compare(
            [&] { return empty(call(fn, "TmwkFile", source, target)); },
            [&] { return ref_gzip_descriptor(source.c_str(), target.c_str()); }, plan);
        add({"TmwkFile", kind_name(kind), size, "6", 0, 0, 0, NAN, 0.95}, t, checked, size);
    }
    if (wanted("DetmwkFile")) {
        const Entry fn = tamwick_.entry("DETMWKFILE");
        const bool checked = ref_gzip_descriptor(source.c_str(), packed.c_str()) &&
                             empty(call(fn, "DetmwkFile", packed, target)) &&
                             file_holds(target, unit, size);
        const Timing t = compare(
            [&] { return empty(call(fn, "DetmwkFile", packed, target)); },
            [&] { return ref_gunzip_descriptor(packed.c_str(), target.c_str()); }, plan);
        add({"DetmwkFile", kind_name(kind), size, "6", 0, 0, 0, NAN, 0.95}, t, checked, size);
    }
    unlink(source.c_str());
    unlink(packed.c_str());
    unlink(target.c_str());
}

// The decompressing commands a user would run instead of the file readers,
// each on the same gzip file as the readers' rows and against the same
// zlib reference: `gzip -dc`, `pigz -dc`, `igzip -dc` (ISA-L) and
// `libdeflate-gunzip -c`; those not installed are left out.
const std::vector<std::vector<std::string>> kGunzipCommands = {
    {"gzip", "-dc"}, {"pigz", "-dc"}, {"igzip", "-dc"}, {"libdeflate-gunzip", "-c"}};

std::string command_name(const std::vector<std::string>& words)
{
    std::string name;
    for (const std::string& w : words)
        name += (name.empty() ? "" : " ") + w;
    return name;
}

// `gzip -6 -c` and the gunzip commands against the zlib references of the
// kovalt file functions at level 6.
void Bench::command(Kind kind, size_t size)
{
    bool any = wanted("gzip -6 -c");
    for (const auto& words : kGunzipCommands)
        any = any || wanted(command_name(words).c_str());
    if (!any)
        return;
    const std::string& unit = data(kind);
    const std::string source = path("source");
    const std::string packed = path("source.gz");
    const std::string target = path("target");
    if (!write_repeated(source, unit, size))
        return;
    const Plan& plan = plan_for(size);
    if (wanted("gzip -6 -c")) {
        const bool checked = run_command({"gzip", "-6", "-c", source}, target) &&
                             gzip_file_holds(target, unit, size);
        const Timing t = compare(
            [&] { return run_command({"gzip", "-6", "-c", source}, target); },
            [&] { return ref_deflate_file(source.c_str(), target.c_str(), 6); }, plan);
        add({"gzip -6 -c", kind_name(kind), size, "6", 0, 0, 0, NAN, 0}, t, checked, size);
    }
    const bool packed_ok = ref_deflate_file(source.c_str(), packed.c_str(), 6);
    for (const auto& words : kGunzipCommands) {
        const std::string name = command_name(words);
        if (!wanted(name.c_str()) || !on_path(words[0]))
            continue;
        std::vector<std::string> argv = words;
        argv.push_back(packed);
        const bool checked = packed_ok && run_command(argv, target) && file_holds(target, unit, size);
        const Timing t = compare(
            [&] { return run_command(argv, target); },
            [&] { return ref_inflate_file(packed.c_str(), target.c_str()); }, plan);
        add({name, kind_name(kind), size, "6", 0, 0, 0, NAN, 0}, t, checked, size);
    }
    unlink(source.c_str());
    unlink(packed.c_str());
    unlink(target.c_str());
}

void Bench::run()
{
    std::vector<Kind> kinds, big;
    for (Kind kind : {Kind::text, Kind::binary, Kind::random, Kind::zeros})
        if (opt_.data.empty() || opt_.data == kind_name(kind)) {
            kinds.push_back(kind);
            if (kind == Kind::text || kind == Kind::zeros)
                big.push_back(kind);
        }
    // Levels 1 and 9 only up to 1 MiB: at 16 MiB they add minutes and nothing new.
    for (size_t size : sizes_.strings)
        for (Kind kind : kinds)
            strings(kind, size, size <= 1 * MiB);
    for (Kind kind : big)
        strings(kind, sizes_.big_string, false);
    for (size_t size : sizes_.files)
        for (Kind kind : kinds)
            files(kind, size, true);
    for (Kind kind : big)
        files(kind, sizes_.big_file, false);
    for (size_t size : sizes_.command)
        for (Kind kind : kinds)
            command(kind, size);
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
    static const char* const kFunctions[] = {
        "kvtDeflateString", "kvtInflateString", "TmwkString", "DetmwkString",
        "CRC-32 gate",
        "kvtDeflateFile",   "kvtInflateFile",   "TmwkFile",   "DetmwkFile",
        "gzip -6 -c",       "gzip -dc",         "pigz -dc",   "igzip -dc",
        "libdeflate-gunzip -c"};
    std::printf("times: %s\n", clock_name());
    std::printf("%-20s %-7s %8s %5s %10s %10s %7s %9s  %s\n", "function", "data", "size", "level",
                "ours MB/s", "zlib MB/s", "ratio", "us/call+", "target");
    std::fflush(stdout);
    const std::string part = opt.work + "/part.csv";
    std::vector<Row> rows;
    bool ok = true;
    for (const char* function : kFunctions) {
        if (!opt.only.empty() && opt.only != function)
            continue;
        for (Kind kind : {Kind::text, Kind::binary, Kind::random, Kind::zeros}) {
            if (!opt.data.empty() && opt.data != kind_name(kind))
                continue;
            std::vector<std::string> args = {opt.self, "--child", "--only", function,
                                             "--data", kind_name(kind), "--kovalt", opt.kovalt,
                                             "--tamwick", opt.tamwick, "--work", opt.work,
                                             "--csv", part};
            if (opt.quick)
                args.push_back("--quick");
            if (opt.wall)
                args.push_back("--wall");
            unlink(part.c_str());
            ok = run_program(args) && ok;
            const std::vector<Row> got = read_csv(part);
            rows.insert(rows.end(), got.begin(), got.end());
        }
    }
    unlink(part.c_str());
    summary(rows);
    if (!opt.csv.empty() && !write_csv(opt.csv, rows)) {
        std::fprintf(stderr, "bench: cannot write %s\n", opt.csv.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}

// The file readers' table from REXX (readers.rexx) reads data sets written
// by this: `size` bytes of the data set `kind`.
bool write_data_file(const std::string& path, const std::string& kind, size_t size)
{
    for (Kind k : {Kind::text, Kind::binary, Kind::random, Kind::zeros})
        if (kind == kind_name(k))
            return write_repeated(path, make_data(k, std::min<size_t>(size, 64 * MiB)), size);
    std::fprintf(stderr, "bench: no data set %s\n", kind.c_str());
    return false;
}

int memory(const Options& opt)
{
    const size_t small = 16 * MiB;
    const size_t large = opt.quick ? 256 * MiB : 1024 * MiB;
    const auto rows = memory_check(opt.self, opt.kovalt, opt.tamwick, opt.work, small, large);
    std::printf("%-34s %14s %14s %10s  %s\n", "functions", ("peak " + size_text(small)).c_str(),
                ("peak " + size_text(large)).c_str(), "growth", "target < 1024 KiB");
    FILE* f = opt.csv.empty() ? nullptr : std::fopen(opt.csv.c_str(), "w");
    if (f)
        std::fprintf(f, "functions,small_bytes,large_bytes,small_peak_kib,large_peak_kib,growth_kib,result\n");
    bool all = true;
    for (const auto& r : rows) {
        const long growth = r.large_kib - r.small_kib;
        const bool met = r.ok && growth < 1024;
        all = all && r.ok;
        std::printf("%-34s %11ld KiB %11ld KiB %6ld KiB  %s\n", r.functions.c_str(), r.small_kib,
                    r.large_kib, growth, !r.ok ? "FAILED" : met ? "met" : "MISSED");
        if (f)
            std::fprintf(f, "%s,%zu,%zu,%ld,%ld,%ld,%s\n", r.functions.c_str(), small, large,
                         r.small_kib, r.large_kib, growth, !r.ok ? "failed" : met ? "met" : "missed");
    }
    if (f)
        std::fclose(f);
    return all ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc >= 2 && std::strcmp(argv[1], "--rss-child") == 0)
        return rss_child(argc - 2, argv + 2);

    Options opt;
    opt.self = "/proc/self/exe";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        opt.self.assign(self, n);
#ifdef KOVALT_LIBRARY
    opt.kovalt = KOVALT_LIBRARY;
#endif
#ifdef TAMWICK_LIBRARY
    opt.tamwick = TAMWICK_LIBRARY;
#endif
#ifdef CALL_PROGRAM
    opt.caller = CALL_PROGRAM;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--quick")
            opt.quick = true;
        else if (a == "--memory")
            opt.memory = true;
        else if (a == "--engines")
            opt.engines = true;
        else if (a == "--paths")
            opt.paths = true;
        else if (a == "--wall")
            opt.wall = true;
        else if (a == "--child")
            opt.child = true;
        else if (a == "--kovalt" && has_value)
            opt.kovalt = argv[++i];
        else if (a == "--tamwick" && has_value)
            opt.tamwick = argv[++i];
        else if (a == "--work" && has_value)
            opt.work = argv[++i];
        else if (a == "--csv" && has_value)
            opt.csv = argv[++i];
        else if (a == "--only" && has_value)
            opt.only = argv[++i];
        else if (a == "--data" && has_value)
            opt.data = argv[++i];
        else if (a == "--write-data" && has_value)
            opt.write_data = argv[++i];
        else if (a == "--size" && has_value)
            opt.size = std::strtoull(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--memory | --engines | --paths] [--wall] [--only FUNCTION] [--data KIND] "
                                 "[--kovalt LIB] [--tamwick LIB] [--work DIR] [--csv FILE]\n", argv[0]);
            return 2;
        }
    }
    if (!opt.write_data.empty())
        return write_data_file(opt.write_data, opt.data, opt.size) ? 0 : 1;
    if (opt.memory)
        return memory(opt);
    if (opt.engines)
        return engine_rows(opt.kovalt, opt.tamwick, opt.work, opt.csv, opt.quick);
    if (opt.paths)
        return path_rows(opt.caller, opt.kovalt, opt.tamwick, opt.work, opt.csv, opt.quick);
    if (opt.wall)
        use_clock(Clock::wall);
    if (!opt.child)
        return table(opt);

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
