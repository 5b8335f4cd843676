// The fast inflate engine against zlib's, on every input: the engine
// itself, and the file reader (common/gunzip_file.h) on each.
//
// The first byte chooses how the rest is read.  Bits 0 and 1 are the
// reader's: the block (4096 or 32768 bytes), and whether the rest is the
// whole source or raw deflate data put in a member whose trailer holds what
// zlib decodes of it, so that valid streams get past the CRC-32 and ISIZE
// check.  Bits 2 to 7 choose how the engine is fed: the rest, as raw
// deflate data, goes in pieces of 1 byte to 64 KiB and comes out in buffers
// of 1 byte to 256 KiB, the sizes drawn from those bits and the input's
// length, the same for the whole stream where bit 2 is clear, another for
// each step where it is set; twice, on one stream of the engine started
// again in between.  The fast engine must give zlib's verdict, every byte,
// and at a refusal exactly the bytes zlib gives before it (engine_feed.h).
// The reader then must give the same result and the same target on both
// engines, and on the fast engine the same from a pipe as from a file.  The
// source is a memory file (memfd) reached as /proc/self/fd/N; the target a
// regular file of a temporary folder.
#include "engine_feed.h"
#include "fuzz_call.h"
#include "gunzip_file.h"
#include "gzip_format.h"
#include "inflate_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

// Sizes of 1 to 2^max_bits, spread over their binary orders of magnitude,
// from a small generator (xorshift64) seeded by the input.
struct SizeDraw {
    uint64_t state;
    unsigned max_bits;
    size_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const unsigned bits = static_cast<unsigned>(state % (max_bits + 1));
        return 1 + static_cast<size_t>((state >> 8) & ((uint64_t{1} << bits) - 1));
    }
};

reftest::NextSize sizes(uint64_t seed, unsigned max_bits, bool each_step)
{
    SizeDraw draw{seed | 1, max_bits};
    if (each_step)
        return [draw]() mutable { return draw.next(); };
    const size_t fixed = draw.next();
    return [fixed] { return fixed; };
}

void compare_engines(const std::string& deflate, uint8_t how)
{
    const uint64_t seed = (uint64_t{how} << 32 | deflate.size()) * 0x9E3779B97F4A7C15u;
    const bool each_step = (how & 4) != 0;
    const reftest::Decoded zlib = reftest::zlib_reading(deflate);
    // Twice on one stream of the engine, started again in between as for
    // the next member: the second reading starts with what the first left.
    rexxgz::InflateStream kept;
    for (int reading = 0; reading < 2; reading++) {
        const reftest::Decoded fast =
            reftest::decode_in_pieces(rexxgz::kFastEngine, deflate, sizes(seed + reading, 16, each_step),
                                      sizes(~seed, 18, each_step), &kept);
        if (const char* difference = reftest::engines_differ(fast, zlib))
            fuzzcall::fail(difference);
    }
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
    compare_engines(rest, data[0]);
    const std::string source = data[0] & 2 ? member_around(rest) : rest;
    const Reading fast = read_file(rexxgz::kFastEngine, source, block);
    const Reading zlib = read_file(rexxgz::Engine::zlib, source, block);
    if (const int in = pipe_file(source); in >= 0) {
        Reading piped;
        piped.status = read_with(rexxgz::kFastEngine, in, block, &piped.target);
        require(piped.status == fast.status && piped.target == fast.target,
                "a pipe and a file give different results");
    }
    require(fast.status == zlib.status, "the engines give different results");
    require(fast.target == zlib.target, "the engines leave different targets");
    return 0;
}
