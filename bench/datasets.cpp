/*
 * Makes the benchmark's input bytes and checks results against them. make_data builds a string,
 * either from system files joined in sorted order or by computing it. write_repeated and
 * file_holds treat such a string as a unit that repeats, so a file can be larger than the data
 * held in memory.
 */
#include "bench.h"

#include "gzip_ref.h"

#include <zlib.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace bench {

namespace {

constexpr size_t kSourceCap = 16u << 20;
constexpr unsigned kChunk = 1u << 16;

struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };
using File = std::unique_ptr<FILE, FileCloser>;

// Appends a regular file up to the cap; directories, and files that cannot be opened, add nothing
// and are no error.
void append_file(std::string& out, const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return;
    char buf[65536];
    size_t got;
    while (out.size() < kSourceCap && (got = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        out.append(buf, std::min(got, kSourceCap - out.size()));
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting keeps the data the same from run to run while the files
    // are unchanged.
    std::sort(names.begin(), names.end());
    return names;
}

std::string source_bytes(Kind kind)
{
    std::string out;
    if (kind == Kind::text) {
        for (const auto& p : entries("/usr/share/common-licenses"))
            append_file(out, p);
        for (const auto& p : entries("/usr/share/doc"))
            if (out.size() < kSourceCap)
                append_file(out, p + "/copyright");
    } else {
        for (const auto& p : entries("/usr/bin"))
            if (out.size() < kSourceCap)
                append_file(out, p);
    }
    return out;
}

std::string repeat_to(const std::string& unit, size_t size)
{
    std::string out;
    if (unit.empty())
        return out;
    out.reserve(size);
    // An empty unit has returned by now, as it would loop here forever. The last copy is cut to
    // fit: a 3-byte unit and size 8 give 3, 3 and 2 bytes.
    while (out.size() < size)
        out.append(unit, 0, std::min(unit.size(), size - out.size()));
    return out;
}

}  // namespace

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::text: return "text";
    case Kind::binary: return "binary";
    case Kind::random: return "random";
    case Kind::zeros: return "zeros";
    }
    return "?";
}

std::string make_data(Kind kind, size_t size)
{
    switch (kind) {
    case Kind::text:
    case Kind::binary:
        return repeat_to(source_bytes(kind), size);
    case Kind::random: {
        std::string out(size, '\0');
        uint64_t x = 0x9E3779B97F4A7C15ull;
        // Each step of the generator yields eight bytes, lowest first; the inner bound cuts the
        // last step, so size 10 takes 8 bytes and then 2.
        for (size_t i = 0; i < size; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            for (size_t j = 0; j < 8 && i + j < size; ++j)
                out[i + j] = static_cast<char>(x >> (8 * j));
        }
        return out;
    }
    case Kind::zeros:
        return std::string(size, '\0');
    }
    return {};
}

bool write_repeated(const std::string& path, std::string_view unit, size_t size)
{
    if (unit.empty() && size > 0)
        return false;
    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return false;
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(unit.size(), size - done);
        if (std::fwrite(unit.data(), 1, n, f.get()) != n)
            return false;
        done += n;
    }
    // Closed by hand because buffered bytes may fail to reach the file only now; release keeps the
    // deleter from closing it twice.
    return std::fclose(f.release()) == 0;
}

bool file_holds(const std::string& path, std::string_view unit, size_t size, bool gzip)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f || unit.empty())
        return f && gzclose(f) == Z_OK && size == 0;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    size_t left = size;
    size_t at = 0;  // in unit
    bool same = true;
    int got;
    while (same && (got = gzread(f, buf.get(), kChunk)) > 0) {
        const size_t n = static_cast<size_t>(got);
        same = n <= left;
        left -= same ? n : 0;
        for (size_t i = 0; same && i < n;) {
            const size_t k = std::min(n - i, unit.size() - at);
            same = std::memcmp(buf.get() + i, unit.data() + at, k) == 0;
            // The place in `unit` carries over between reads: with a 100000-byte unit, the first
            // 65536-byte read stops at 65536, and the second compares 34464 bytes, wraps to 0 and
            // goes on with 31072.
            at = (at + k) % unit.size();
            i += k;
        }
    }
    // gzread copies a file that is not gzip data as it stands.
    same = same && got == 0 && left == 0 && (gzdirect(f) != 0) == !gzip;
    // gzclose stands first so that the handle is freed after a mismatch too.
    return gzclose(f) == Z_OK && same;
}

bool member_holds(std::string_view member, std::string_view data)
{
    const std::string m(member);
    std::string back;
    bool exact = false;
    // The length test guards m[3], the header's flag byte; 16 + MAX_WBITS is zlib's setting for a
    // gzip wrapper.
    return m.size() > 3 && m[3] == 0 && reftest::inflate_with(m, 16 + MAX_WBITS, &back, &exact) &&
           exact && back == data;
}

}  // namespace bench
