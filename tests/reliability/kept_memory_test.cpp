// What each library keeps between calls (the deflate streams' memory, the
// whole-member decompressors, the file readers' buffers) goes back to the
// heap when the library is unloaded, also after 16 threads called at once.
#include "gzip_ref.h"
#include "heap_in_use.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A string compression of each library, which deflates on the kept memory.
struct LibraryCall {
    const char* path;
    const char* entry;
    std::vector<rexxtest::Arg> args;
};

std::vector<LibraryCall> library_calls(const std::string& data)
{
    return {
        {KOVALT_LIBRARY, "KVTDEFLATESTRING", {data}},
        {TAMWICK_LIBRARY, "TMWKSTRING", {std::to_string(data.size()), data}},
    };
}

// Each library keeps its own blocks while it is loaded and gives them back
// when it is unloaded.
TEST(KeptMemory, LibraryGivesItsBlocksBackWhenUnloaded)
{
    const std::string data = rexxtest::sample_text(115);
    for (const LibraryCall& p : library_calls(data)) {
        const long before = rexxtest::heap_in_use();
        long loaded;
        {
            rexxtest::Library lib(p.path);
            ASSERT_TRUE(lib.loaded()) << p.path;
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(lib.call(p.entry, p.args).rc, 0u) << p.entry;
            loaded = rexxtest::heap_in_use();
        }
        EXPECT_GE(loaded - before, 4 * 65536) << p.entry;
        EXPECT_LT(rexxtest::heap_in_use() - before, 64 * 1024) << p.entry;
    }
}

// The string readers keep their whole-member decompressors between calls;
// the unload gives them back, and the file readers' kept buffers too.
TEST(KeptMemory, ReadersGiveTheirKeptStateBackWhenUnloaded)
{
    const std::string data = rexxtest::sample_text(4000);
    const std::string member = reftest::member(data);
    const std::string source = rexxtest::scratch("unload.gz"), target = rexxtest::scratch("unload");
    ASSERT_TRUE(rexxtest::write_file(source, member));
    const std::vector<LibraryCall> calls = {
        {KOVALT_LIBRARY, "KVTINFLATESTRING", {member}},
        {TAMWICK_LIBRARY, "DETMWKSTRING", {std::to_string(member.size()), member}},
        {KOVALT_LIBRARY, "KVTINFLATEFILE", {source, target}},
        {TAMWICK_LIBRARY, "DETMWKFILE", {source, target}},
    };
    for (const LibraryCall& c : calls) {
        const long before = rexxtest::heap_in_use();
        {
            rexxtest::Library lib(c.path);
            ASSERT_TRUE(lib.loaded()) << c.path;
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(lib.call(c.entry, c.args).rc, 0u) << c.entry;
        }
        EXPECT_LT(rexxtest::heap_in_use() - before, 4096) << c.entry << ": kept after the unload";
    }
}

// The same with 16 threads calling at once: the blocks that every call took
// are in use by a call, kept, or given back; after the unload the heap is
// back where it was.
TEST(KeptMemory, LibraryUnderThreadsGivesEveryBlockBack)
{
    constexpr int kThreads = 16;
    constexpr int kCalls = 1500;
    const std::string data = rexxtest::sample_text(115);
    const std::vector<LibraryCall> calls = library_calls(data);
    for (const LibraryCall& c : calls) {
        const long before = rexxtest::heap_in_use();
        {
            rexxtest::Library lib(c.path);
            ASSERT_TRUE(lib.loaded()) << c.path;
            std::atomic<int> faults{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&] {
                    for (int i = 0; i < kCalls; ++i)
                        if (lib.call(c.entry, c.args).rc != 0)
                            ++faults;
                });
            for (std::thread& t : threads)
                t.join();
            EXPECT_EQ(faults.load(), 0) << c.entry;
        }
        EXPECT_LT(rexxtest::heap_in_use() - before, 64 * 1024) << c.entry;
    }
}

}  // namespace
