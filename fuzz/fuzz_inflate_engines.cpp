// The file reader (common/gunzip_file.h) on the fast engine and on zlib
// alone, on every input: the same result and the same target.
//
// The first byte chooses the block (4096 or 32768 bytes) and whether the
// rest is the whole source, or raw deflate data put in a member whose
// trailer holds what zlib decodes of it, so that valid streams get past the
// CRC-32 and ISIZE check.  The one difference allowed is the documented
// one: a member zlib refuses whose data and CRC-32 are intact may be
// accepted by ISA-L (that is checked member by member when they differ).
// The source is a memory file (memfd) reached as /proc/self/fd/N, and for
// the fast engine a pipe too, which cannot be read again, so that the reader
// keeps each member in memory to decode it again; the target a regular file
// of a temporary folder that the call empties, as the fast engine needs.
#include "fuzz_call.h"
#include "gunzip_file.h"
#include "gzip_format.h"
#include "inflate_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using fuzzcall::require;

int memory_file(const std::string& bytes)
{
    const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
            "writing the memory file");
    // The reader takes /proc/self/fd/N through descriptor N, from where it
    // stands: the start, so that the source is all of it and can be read
    // again.
    require(::lseek(fd, 0, SEEK_SET) == 0, "rewinding the memory file");
    return fd;
}

// The read end of a pipe that holds `bytes` and is closed behind them, or
// -1 where the pipe cannot take them all at once.
int pipe_file(const std::string& bytes)
{
    int ends[2];
    require(::pipe2(ends, O_CLOEXEC) == 0, "pipe2");
    const long room = ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes.size() + 1));
    const bool fits = room > 0 && static_cast<size_t>(room) >= bytes.size();
    if (fits)
        require(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                "writing the pipe");
    ::close(ends[1]);
    if (fits)
        return ends[0];
    ::close(ends[0]);
    return -1;
}

std::string contents(int fd)
{
    std::string out;
    char buf[65536];
    ssize_t got;
    for (off_t at = 0; (got = ::pread(fd, buf, sizeof buf, at)) > 0; at += got)
        out.append(buf, static_cast<size_t>(got));
    return out;
}

// The reader on `engine`: its outcome and the target's bytes ("keep" where
// it was left as it was).
// The target's name: a file in the test's scratch folder ($TEST_SCRATCH),
// else in a folder of this process's own, removed with the file when the
// process ends normally.
std::string target_folder;
std::string target_path;

void remove_target_folder()
{
    ::unlink(target_path.c_str());
    ::rmdir(target_folder.c_str());
}

const std::string& target_name()
{
    if (target_path.empty()) {
        const char* scratch = std::getenv("TEST_SCRATCH");
        if (scratch && *scratch) {
            target_path = std::string(scratch) + "/engines-target";
            return target_path;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-engines-XXXXXX";
        require(::mkdtemp(&pattern[0]) != nullptr, "mkdtemp");
        target_folder = pattern;
        target_path = pattern + "/target";
        std::atexit(remove_target_folder);
    }
    return target_path;
}

rexxgz::Status read_with(rexxgz::Engine engine, int in, size_t block, std::string* target)
{
    const int keep = ::open(target_name().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(keep >= 0 && ::write(keep, "keep", 4) == 4, "writing the target");
    ::close(keep);
    rexxgz::Descriptor fd;
    rexxgz::FileIdentity info;
    const std::string in_name = "/proc/self/fd/" + std::to_string(in);
    require(rexxgz::open_source(in_name.c_str(), &fd, &info), "opening the source");
    const rexxgz::Status outcome = rexxgz::gunzip_file(&fd, info, target_name().c_str(), block, engine);
    const int out = ::open(target_name().c_str(), O_RDONLY | O_CLOEXEC);
    *target = out >= 0 ? contents(out) : "(removed)";
    if (out >= 0)
        ::close(out);
    ::close(in);
    return outcome;
}

struct Reading {
    rexxgz::Status status;
    std::string target;
};

Reading read_file(rexxgz::Engine engine, const std::string& source, size_t block)
{
    Reading r;
    r.status = read_with(engine, memory_file(source), block, &r.target);
    return r;
}

// Inflates the raw deflate data at `at` of `src` on `engine`: true when
// they end, with `*end` just after them and `*out` what they give.
bool decodes(rexxgz::Engine engine, const std::string& src, size_t at, size_t* end,
             std::string* out)
{
    rexxgz::InflateStream s;
    require(rexxgz::inflate_start(&s, engine), "no memory for an engine");
    const auto* in = reinterpret_cast<const unsigned char*>(src.data());
    unsigned char chunk[65536];
    for (;;) {
        size_t used, made;
        const rexxgz::Step step =
            rexxgz::inflate_step(&s, in + at, src.size() - at, &used, chunk, sizeof chunk, &made);
        at += used;
        out->append(reinterpret_cast<const char*>(chunk), made);
        if (step == rexxgz::Step::end) {
            *end = at - rexxgz::inflate_read_ahead(s);
            return true;
        }
        if (step == rexxgz::Step::fault || (used == 0 && made == 0))
            return false;
    }
}

// True when the first member of `src` that zlib refuses is one the fast
// engine decodes into a block or more with its CRC-32 and ISIZE confirmed:
// the difference the readers document (a shorter member is zlib's).
bool fast_engine_alone_accepts_a_member(const std::string& src, size_t block)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(src.data());
    size_t pos = 0;
    while (src.size() - pos >= rexxgz::kHeaderSize && bytes[pos] == rexxgz::kMagic1 &&
           bytes[pos + 1] == rexxgz::kMagic2) {
        size_t start;
        if (!rexxgz::skip_optional_fields(bytes + pos, src.size() - pos, &start))
            return false;
        const auto trailer_matches = [&](size_t end, const std::string& data) {
            return src.size() - end >= rexxgz::kTrailerSize &&
                   reftest::get_le32(src, end) == reftest::crc_of(data) &&
                   reftest::get_le32(src, end + 4) == static_cast<uint32_t>(data.size());
        };
        size_t end;
        std::string data;
        if (!decodes(rexxgz::Engine::zlib, src, pos + start, &end, &data) ||
            !trailer_matches(end, data)) {
            data.clear();
            return decodes(rexxgz::kFastEngine, src, pos + start, &end, &data) &&
                   data.size() >= block && trailer_matches(end, data);
        }
        pos = end + rexxgz::kTrailerSize;
    }
    return false;
}

std::string member_around(const std::string& deflate)
{
    std::string data;
    reftest::inflate_with(deflate, -MAX_WBITS, &data);
    return std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + deflate +
           reftest::le32_bytes(reftest::crc_of(data)) +
           reftest::le32_bytes(static_cast<uint32_t>(data.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t block = data[0] & 1 ? 32768 : 4096;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string source = data[0] & 2 ? member_around(rest) : rest;
    const Reading fast = read_file(rexxgz::kFastEngine, source, block);
    const Reading zlib = read_file(rexxgz::Engine::zlib, source, block);
    if (const int in = pipe_file(source); in >= 0) {
        Reading piped;
        piped.status = read_with(rexxgz::kFastEngine, in, block, &piped.target);
        require(piped.status == fast.status && piped.target == fast.target,
                "a pipe and a file give different results");
    }
    if ((fast.status != zlib.status || fast.target != zlib.target) &&
        fast_engine_alone_accepts_a_member(source, block))
        return 0;
    require(fast.status == zlib.status, "the engines give different results");
    require(fast.target == zlib.target, "the engines leave different targets");
    return 0;
}
