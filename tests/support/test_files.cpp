#include "test_files.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace rexxtest {

namespace {
struct FileCloser { void operator()(std::FILE* f) const { std::fclose(f); } };
using File = std::unique_ptr<std::FILE, FileCloser>;

// A folder under the temporary folder that did not exist before: the random
// part makes a clash unlikely, and create_directory is true only for a folder
// that it made.
std::string fresh_folder()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (!error) {
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path folder =
                base / ("rexxtest-" + std::to_string(entropy()) + std::to_string(entropy()));
            if (std::filesystem::create_directory(folder, error))
                return folder.string();
        }
    }
    std::fprintf(stderr, "no scratch folder could be made under the temporary folder\n");
    std::abort();
}

// CTest starts each test in its scratch folder, so a name relative to the
// working folder lands there too; run by hand, the program moves into the
// fresh folder that it made, for the same to hold.
const std::string& scratch_folder()
{
    static const std::string folder = [] {
        const char* dir = std::getenv("TEST_SCRATCH");
        if (dir && *dir)
            return std::string(dir);
        std::string made = fresh_folder();
        std::error_code error;
        std::filesystem::current_path(made, error);
        std::fprintf(stderr, "TEST_SCRATCH is not set: scratch files go to %s%s\n", made.c_str(),
                     error ? ", but the program cannot work there" : "");
        return made;
    }();
    return folder;
}

// Made before main, so that no file of the program lands in the folder it
// was started in.
const bool kScratchReady = !scratch_folder().empty();
}  // namespace

std::string scratch(const std::string& name)
{
    return scratch_folder() + "/" + name;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return false;
    // Closing flushes the buffer, so a write error may show only here. release() keeps FileCloser
    // from closing the stream twice.
    return std::fclose(f.release()) == 0;
}

std::string read_file(const std::string& path, bool* ok)
{
    std::string out;
    File f(std::fopen(path.c_str(), "rb"));
    if (ok)
        *ok = f != nullptr;
    if (!f)
        return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        out.append(buf, n);
    // fread gives 0 at the end and on an error alike; what was read before the error is still
    // returned.
    if (ok && std::ferror(f.get()))
        *ok = false;
    return out;
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

#if defined(_WIN32)
int open_fd_count()
{
    // The C run time's descriptors: those that hold a handle.  Its table
    // holds 2048 at the most.
    int n = 0;
    for (int fd = 0; fd < 2048; ++fd)
        if (::_get_osfhandle(fd) != -1)
            ++n;
    return n;
}
#else
int open_fd_count()
{
    DIR* d = ::opendir("/proc/self/fd");
    if (!d)
        return -1;
    int n = 0;
    // Skips "." and "..". With 0, 1 and 2 open the listing also shows its own 3, so n is 4 and the
    // result 3.
    while (struct dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    return n - 1;  // the descriptor of the listing itself
}
#endif

std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

std::string sample_text(size_t n)
{
    static const char words[] =
        "The quick brown fox jumps over the lazy dog.\r\n"
        "Pack my box with five dozen liquor jugs.\x1A\n"
        "How vexingly quick daft zebras jump!\0\n";
    std::string out;
    out.reserve(n);
    while (out.size() < n)
        out.append(words, sizeof words - 1);
    // Whole copies of 126 bytes overshoot: for n = 300 three make 378, cut here to 300.
    out.resize(n);
    return out;
}

std::string word_text(size_t n, unsigned seed)
{
    static const char* const words[] = {
        "archive", "byte", "channel", "data", "error", "file", "gzip", "header",
        "input", "journal", "kernel", "length", "member", "name", "output", "packet",
        "queue", "record", "stream", "trailer", "update", "value", "window", "zlib",
        "a", "and", "of", "the", "to", "in", "is", "it",
        "REXX", "Regina", "OS/2", "deflate", "inflate", "CRC-32", "ISIZE", "block",
    };
    // Repeats act as weights: half the breaks are a plain blank and a quarter end the line.
    static const char* const breaks[] = {" ", " ", " ", " ", ", ", ". ", ".\r\n", "\n"};
    std::mt19937 gen(seed);
    std::string out;
    // The last round starts below n and adds at most 15 bytes (word 7, number 5, break 3), so 32
    // spare bytes prevent a reallocation.
    out.reserve(n + 32);
    while (out.size() < n) {
        out += words[gen() % (sizeof words / sizeof *words)];
        if (gen() % 16 == 0)
            out += std::to_string(gen() % 100000);
        out += breaks[gen() % (sizeof breaks / sizeof *breaks)];
    }
    out.resize(n);
    return out;
}

}  // namespace rexxtest
