#include "engines.h"

#include "check.h"
#include "datasets.h"
#include "exports.h"
#include "measure.h"
#include "reference.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;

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

}  // namespace

int engine_rows(const std::string& kovalt_path, const std::string& tamwick_path,
                const std::string& work, const std::string& csv_path, bool quick)
{
    const Package kovalt(kovalt_path);
    const Package tamwick(tamwick_path);
    const Entry deflate_string = kovalt.entry("KVTDEFLATESTRING");
    const Entry inflate_file = kovalt.entry("KVTINFLATEFILE");
    const Entry inflate_string = kovalt.entry("KVTINFLATESTRING");
    const Entry detmwk_string = tamwick.entry("DETMWKSTRING");
    if (!deflate_string || !inflate_file || !inflate_string || !detmwk_string) {
        std::fprintf(stderr, "bench: the libraries lack the string or file functions\n");
        return 2;
    }
    Printer out{csv_path.empty() ? nullptr : std::fopen(csv_path.c_str(), "w")};
    if (out.csv)
        std::fprintf(out.csv, "row,data,size_bytes,ours_s,other_s,ratio,goal,result\n");
    const Plan plan = quick ? Plan{5, 0.02} : Plan{11, 0.05};
    std::printf("%-26s %-7s %12s %11s %11s %7s  %s\n", "row", "data", "size", "ours us",
                "other us", "ratio", "goal (at most)");

    // The mixed loop.
    {
        const std::string text = make_data(Kind::text, 1 * MiB);
        const std::string plain = work + "/mixed";
        const std::string packed = work + "/mixed.gz";
        const std::string target = work + "/mixed.out";
        const bool made = write_repeated(plain, text, 64 * KiB) &&
                          ref_deflate_file(plain.c_str(), packed.c_str(), 6);
        const auto read = [&] {
            const Outcome o = call(inflate_file, "kvtInflateFile", packed, target);
            return o.rc == 0 && o.length == 1 && o.first == '0';
        };
        const auto deflate = [&] {
            const Outcome o = call(deflate_string, "kvtDeflateString", text, "1");
            return o.rc == 0 && o.length >= 20;
        };
        std::string member;
        const bool checked = made && read() && file_holds(target, text, 64 * KiB) &&
                             call(deflate_string, "kvtDeflateString", text, "1", &member).rc == 0 &&
                             member_holds(member, text);
        const Timing t = compare([&] { return read() && deflate(); }, deflate, plan);
        out.row("mixed loop / writer alone", "text", 64 * KiB, t, checked, kMixedGoal);
        unlink(plain.c_str());
        unlink(packed.c_str());
        unlink(target.c_str());
    }

    // The string readers against the ceiling.
    const std::vector<size_t> sizes = quick ? std::vector<size_t>{4 * KiB, 64 * KiB, 1 * MiB}
                                            : std::vector<size_t>{4 * KiB, 64 * KiB, 1 * MiB, 16 * MiB};
    for (Kind kind : {Kind::text, Kind::binary}) {
        const std::string data = make_data(kind, sizes.back());
        for (size_t size : sizes) {
            const std::string_view input(data.data(), size);
            const std::string member = make_member(input, 6);
            const std::string count = std::to_string(member.size());
            const auto ceiling = [&] { return ceiling_inflate_string(member, size) == size; };
            std::string back;
            bool checked = call(inflate_string, "kvtInflateString", member, &back).rc == 0 &&
                           back == input && ceiling();
            Timing t = compare(
                [&] { const Outcome o = call(inflate_string, "kvtInflateString", member);
                      return o.rc == 0 && o.length == size; },
                ceiling, plan);
            out.row("kvtInflateString / ceiling", kind_name(kind), size, t, checked, kCeilingGoal);
            checked = call(detmwk_string, "DetmwkString", count, member, &back).rc == 0 &&
                      back == input && ceiling();
            t = compare(
                [&] { const Outcome o = call(detmwk_string, "DetmwkString", count, member);
                      return o.rc == 0 && o.length == size; },
                ceiling, plan);
            out.row("DetmwkString / ceiling", kind_name(kind), size, t, checked, kCeilingGoal);
        }
    }
    if (out.csv && std::fclose(out.csv) != 0)
        out.ok = false;
    return out.ok ? 0 : 1;
}

}  // namespace bench
