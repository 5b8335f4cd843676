// What the fast engines cost or leave behind, as ratios of times (ours over
// the other job's, lower is better) measured in turns in one run:
//  - the mixed loop: kvtInflateFile on a 64 KiB member plus kvtDeflateString
//    of 1 MiB at level 1, against the same loop without the reader; a
//    reader that leaves the processor's vector state dirty slows the
//    deflate after it;
//  - each string reader against the ceiling, libdeflate's decoder with the
//    fastest CRC-32 (reference.h), at 4 KiB to 16 MiB of text and binary.
// The CSV columns: row,data,size_bytes,ours_s,other_s,ratio,goal,result.
#include "bench.h"
#include "reference.h"

#include "gzip_ref.h"
#include "rexx_call.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

namespace {

using rexxtest::Entry;
using rexxtest::Reply;

// The goals, as the most time ours may take for the other job's.
constexpr double kMixedGoal = 1.08;
constexpr double kCeilingGoal = 1.03;

struct Printer {
    FILE* csv;
    bool ok = true;

    void row(const char* name, const char* data, size_t size, const Timing& t, bool checked,
             double goal)
    {
        const bool worked = checked && t.ok && t.ours_s > 0 && t.ref_s > 0;
        const double ratio = worked ? t.ours_s / t.ref_s : 0;
        const char* result = !worked ? "FAILED" : ratio <= goal ? "met" : "MISSED";
        std::printf("%-26s %-7s %8zu KiB %11.1f %11.1f %7.3f  %s %.2f\n", name, data, size / KiB,
                    t.ours_s * 1e6, t.ref_s * 1e6, ratio, result, goal);
        std::fflush(stdout);
        if (csv)
            std::fprintf(csv, "%s,%s,%zu,%.9f,%.9f,%.4f,%.2f,%s\n", name, data, size, t.ours_s,
                         t.ref_s, ratio, goal, result);
        ok = ok && worked;
    }
};

// The string readers' calls: `counted` passes the member's length first.
struct StringReader {
    const char* row;
    const char* name;
    Entry fn;
    bool counted;
};

}  // namespace

int engine_rows(const Options& opt)
{
    const rexxtest::Library kovalt(opt.kovalt.c_str());
    const rexxtest::Library tamwick(opt.tamwick.c_str());
    const Entry deflate_string = kovalt.entry("KVTDEFLATESTRING");
    const Entry inflate_file = kovalt.entry("KVTINFLATEFILE");
    const Entry inflate_string = kovalt.entry("KVTINFLATESTRING");
    const Entry detmwk_string = tamwick.entry("DETMWKSTRING");
    if (!deflate_string || !inflate_file || !inflate_string || !detmwk_string) {
        std::fprintf(stderr, "bench: the libraries lack the string or file functions\n");
        return 2;
    }
    Printer out{opt.csv.empty() ? nullptr : std::fopen(opt.csv.c_str(), "w")};
    if (out.csv)
        std::fprintf(out.csv, "row,data,size_bytes,ours_s,other_s,ratio,goal,result\n");
    const Plan plan = opt.quick ? Plan{5, 0.02} : Plan{11, 0.05};
    std::printf("%-26s %-7s %12s %11s %11s %7s  %s\n", "row", "data", "size", "ours us",
                "other us", "ratio", "goal (at most)");

    // The mixed loop.
    {
        const std::string text = make_data(Kind::text, 1 * MiB);
        const std::string plain = opt.work + "/mixed";
        const std::string packed = opt.work + "/mixed.gz";
        const std::string target = opt.work + "/mixed.out";
        const bool made = write_repeated(plain, text, 64 * KiB) &&
                          ref_deflate_file(plain.c_str(), packed.c_str(), 6);
        const auto read = [&] {
            const Reply r(inflate_file, "kvtInflateFile", {packed, target});
            return r.rc() == 0 && r.value() == "0";
        };
        const auto deflate = [&] {
            const Reply r(deflate_string, "kvtDeflateString", {text, "1"});
            return r.rc() == 0 && r.value().size() >= 20;
        };
        const auto deflated = [&] {
            const Reply r(deflate_string, "kvtDeflateString", {text, "1"});
            return r.rc() == 0 && member_holds(r.value(), text);
        };
        const bool checked = made && read() && file_holds(target, text, 64 * KiB, false) && deflated();
        const Timing t = compare([&] { return read() && deflate(); }, deflate, plan);
        out.row("mixed loop / writer alone", "text", 64 * KiB, t, checked, kMixedGoal);
        for (const std::string* p : {&plain, &packed, &target})
            unlink(p->c_str());
    }

    // The string readers against the ceiling.
    const std::vector<size_t> sizes = opt.quick ? std::vector<size_t>{4 * KiB, 64 * KiB, 1 * MiB}
                                                : std::vector<size_t>{4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB};
    for (Kind kind : {Kind::text, Kind::binary}) {
        const std::string data = make_data(kind, sizes.back());
        for (size_t size : sizes) {
            const std::string_view input(data.data(), size);
            const std::string member = reftest::member(std::string(input));
            const std::string count = std::to_string(member.size());
            const auto ceiling = [&] { return ceiling_inflate_string(member, size) == size; };
            const std::string_view args[] = {count, member};
            for (const StringReader& reader :
                 {StringReader{"kvtInflateString / ceiling", "kvtInflateString", inflate_string, false},
                  StringReader{"DetmwkString / ceiling", "DetmwkString", detmwk_string, true}}) {
                const std::string_view* given = reader.counted ? args : args + 1;
                const size_t argc = reader.counted ? 2 : 1;
                const auto read = [&](bool check) {
                    const Reply r(reader.fn, reader.name, given, argc);
                    return r.rc() == 0 && (check ? r.value() == input : r.value().size() == size);
                };
                const bool checked = read(true) && ceiling();
                const Timing t = compare([&] { return read(false); }, ceiling, plan);
                out.row(reader.row, kind_name(kind), size, t, checked, kCeilingGoal);
            }
        }
    }
    if (out.csv && std::fclose(out.csv) != 0)
        out.ok = false;
    return out.ok ? 0 : 1;
}

}  // namespace bench
