// The kept deflate memory: reused by the next stream, the same bytes out,
// bounded, and never handed to two threads.  (That each library gives it
// back when it is unloaded is a reliability test: kept_memory_test.cpp.)
#include "zalloc.h"

#include "heap_in_use.h"
#include "test_files.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Refused allocations give null, as glibc's do, instead of ending the run.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

// The program is linked with --wrap=malloc and --wrap=free: the heap blocks
// that keep_alloc takes and keep_free gives back are counted here.  Nothing
// else of this program calls malloc or free itself (operator new, in the
// C++ run time, is not wrapped).
namespace heap {
std::atomic<long> taken{0}, given_back{0};
}  // namespace heap

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

extern "C" void* __wrap_malloc(size_t size)
{
    void* block = __real_malloc(size);
    if (block)
        ++heap::taken;
    return block;
}

extern "C" void __wrap_free(void* block)
{
    if (block)
        ++heap::given_back;
    __real_free(block);
}

namespace {

using rexxgz::keep_alloc;
using rexxgz::keep_free;
using rexxgz::kKeptBytes;


// How a stream is set up: raw deflate as kovalt's, or compress()'s zlib
// stream as TmwkString's.
struct StreamKind {
    int level;
    int window_bits;
};

// keep_alloc, noting every block it gives in the vector at `opaque`.
voidpf noting_alloc(voidpf opaque, uInt items, uInt size)
{
    voidpf p = keep_alloc(Z_NULL, items, size);
    static_cast<std::vector<void*>*>(opaque)->push_back(p);
    return p;
}

// `data` through one deflate stream with Z_FINISH.  `kept`: on the kept
// memory, else on zlib's default allocation functions; `blocks` notes the
// blocks taken.
std::string deflate_once(const std::string& data, StreamKind setup, bool kept,
                         std::vector<void*>* blocks = nullptr)
{
    z_stream s{};
    if (kept)
        rexxgz::use_kept_memory(&s);
    if (blocks) {
        s.zalloc = noting_alloc;
        s.opaque = blocks;
    }
    if (deflateInit2(&s, setup.level, Z_DEFLATED, setup.window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "init failed";
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END ? out : "deflate failed";
}

constexpr StreamKind kRaw{6, -15};
constexpr StreamKind kCompress{Z_DEFAULT_COMPRESSION, 15};

// The next stream takes from the heap none of the blocks the last one gave
// back, and each array gets the block it had in the last stream: in another
// order deflate ran at a third of its speed on zeros.
TEST(KeptMemory, NextStreamTakesTheBlocksOfTheLast)
{
    const std::string data = rexxtest::sample_text(5000);
    for (StreamKind setup : {kRaw, kCompress, StreamKind{1, -15}, StreamKind{9, -15}}) {
        rexxgz::release_kept_memory();
        std::vector<void*> first, second;
        long before = heap::taken;
        ASSERT_NE(deflate_once(data, setup, true, &first), "init failed");
        EXPECT_EQ(heap::taken - before, 5) << "level " << setup.level;
        before = heap::taken;
        ASSERT_NE(deflate_once(data, setup, true, &second), "init failed");
        EXPECT_EQ(heap::taken - before, 0) << "level " << setup.level;
        EXPECT_EQ(first.size(), 5u) << "level " << setup.level;
        EXPECT_EQ(first, second) << "level " << setup.level;
    }
}

// Kept blocks hold what the last user left there; deflate's output must not
// depend on it.
TEST(KeptMemory, DeflateWritesTheBytesOfTheDefaultAllocator)
{
    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one byte", "x"},
        {"115 bytes of text", rexxtest::sample_text(115)},
        {"4 KiB of text", rexxtest::sample_text(4096)},
        {"64 KiB of random bytes", rexxtest::random_bytes(65536, 5)},
        {"300000 zeros", std::string(300000, '\0')},
        {"1 MiB of text", rexxtest::sample_text(1 << 20)},
    };
    rexxgz::release_kept_memory();
    std::vector<void*> dirty;
    for (uInt size : {6000u, 65536u, 65536u, 65536u, 65536u})
        dirty.push_back(keep_alloc(Z_NULL, 1, size));
    for (void* p : dirty) {
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xA5, 6000);
        keep_free(Z_NULL, p);
    }
    for (StreamKind setup : {kRaw, kCompress, StreamKind{1, -15}, StreamKind{9, -15}})
        for (int pass = 0; pass < 2; ++pass)
            for (const Case& c : cases)
                EXPECT_EQ(deflate_once(c.data, setup, true), deflate_once(c.data, setup, false))
                    << c.name << ", level " << setup.level << ", pass " << pass;
}

TEST(KeptMemory, HoldsOneStreamsWorthAtMost)
{
    rexxgz::release_kept_memory();
    const long before = rexxtest::heap_in_use();
    constexpr int kStreams = 4;
    z_stream s[kStreams] = {};
    for (z_stream& strm : s) {
        rexxgz::use_kept_memory(&strm);
        ASSERT_EQ(deflateInit2(&strm, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    }
    for (z_stream& strm : s)
        deflateEnd(&strm);
    void* large = keep_alloc(Z_NULL, 1, 200000);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 200000);
    keep_free(Z_NULL, large);
    const long kept = rexxtest::heap_in_use() - before;
    EXPECT_GE(kept, 4 * 65536);
    EXPECT_LE(kept, static_cast<long>(kKeptBytes) + 1024);
    rexxgz::release_kept_memory();
    EXPECT_LE(rexxtest::heap_in_use() - before, 1024);
}

TEST(KeptMemory, ThreadsNeverShareABlock)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 2000;
    const std::string data = rexxtest::sample_text(3000);
    const std::string expected = deflate_once(data, kRaw, false);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const unsigned char mark = static_cast<unsigned char>(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                const uInt size = round % 2 ? 65536 : 8000;
                auto* p = static_cast<unsigned char*>(keep_alloc(Z_NULL, 1, size));
                if (!p) {
                    ++faults;
                    continue;
                }
                std::memset(p, mark, size);
                std::this_thread::yield();
                if (std::count(p, p + size, mark) != static_cast<std::ptrdiff_t>(size))
                    ++faults;
                keep_free(Z_NULL, p);
                if (round % 100 == 0 && deflate_once(data, kRaw, true) != expected)
                    ++faults;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(faults.load(), 0);
}

// Many threads set up and end deflate streams on the kept memory at once:
// every block taken from the heap is given back to it, by deflateEnd or,
// for what is kept at the end, by release_kept_memory.  A block put into a
// slot that another thread filled meanwhile would be lost.
TEST(KeptMemory, ThreadsGiveBackEveryBlockTheyTake)
{
    constexpr int kThreads = 16;
    constexpr int kStreams = 5000;
    rexxgz::release_kept_memory();
    const long taken = heap::taken, given_back = heap::given_back;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kStreams; ++i) {
                z_stream s{};
                rexxgz::use_kept_memory(&s);
                if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                    ++faults;
                    continue;
                }
                deflateEnd(&s);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GE(heap::taken - taken, 5);
    rexxgz::release_kept_memory();
    EXPECT_EQ(heap::taken - taken, heap::given_back - given_back)
        << "blocks taken from the heap and never given back";
}

// A kept block smaller than a request of its shelf is not handed out (under
// AddressSanitizer the write below would reach past it).
TEST(KeptMemory, TooSmallABlockIsNotTaken)
{
    rexxgz::release_kept_memory();
    for (uInt small : {1000u, 40000u}) {
        const uInt large = small < 8192 ? 8000 : 65536;
        void* p = keep_alloc(Z_NULL, 1, small);
        ASSERT_NE(p, nullptr);
        keep_free(Z_NULL, p);
        void* q = keep_alloc(Z_NULL, 1, large);
        ASSERT_NE(q, nullptr);
        std::memset(q, 0x5A, large);
        keep_free(Z_NULL, q);
        void* again = keep_alloc(Z_NULL, 1, large);
        EXPECT_EQ(again, q) << "a block of " << large << " bytes is kept for the next request";
        keep_free(Z_NULL, again);
    }
}

// AddressSanitizer still reports a stream used after its end: what is kept
// is unaddressable until it is taken again.
TEST(KeptMemory, KeptBlocksAreUnaddressable)
{
#if defined(__SANITIZE_ADDRESS__)
    rexxgz::release_kept_memory();
    auto* p = static_cast<unsigned char*>(keep_alloc(Z_NULL, 1, 65536));
    ASSERT_NE(p, nullptr);
    keep_free(Z_NULL, p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 65535));
    void* again = keep_alloc(Z_NULL, 1, 65536);
    ASSERT_EQ(again, p);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 65535));
    keep_free(Z_NULL, again);
#else
    GTEST_SKIP() << "only an AddressSanitizer build marks memory unaddressable";
#endif
}

// A count of zlib's (items times size, both uInt) that size_t cannot hold is
// refused; on 64-bit builds every count fits, and the block has the whole
// size even past 4 GiB, where a product taken in 32 bits would wrap.
TEST(KeptMemory, RefusesACountBeyondTheAddressSpace)
{
    if (sizeof(size_t) == 4) {
        EXPECT_EQ(keep_alloc(Z_NULL, 65536, 65536), nullptr);
        EXPECT_EQ(keep_alloc(Z_NULL, 1, 0xFFFFFFF8u), nullptr);
        return;
    }
    EXPECT_EQ(keep_alloc(Z_NULL, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr)
        << "no heap gives 16 EiB";
    constexpr uint64_t kBytes = 65537ull * 65536;  // 4 GiB and 64 KiB
    auto* p = static_cast<unsigned char*>(keep_alloc(Z_NULL, 65537, 65536));
    ASSERT_NE(p, nullptr) << "4 GiB of address space, left untouched, was refused";
    p[0] = 1;
    p[kBytes - 1] = 2;
    EXPECT_EQ(p[0] + p[kBytes - 1], 3);
    keep_free(Z_NULL, p);
}

}  // namespace
