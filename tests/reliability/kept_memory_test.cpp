// What each library keeps between calls (the deflate streams' memory, the
// whole-member decompressors, the file readers' buffers) goes back to the
// heap when the library is unloaded, also after 16 threads called at once.
#include "gzip_ref.h"
#include "heap_in_use.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using rexxtest::operator<<;

// A call of one library's export, with arguments made when the row runs.
struct LibraryCall {
    const char* name;
    const char* path;
    const char* entry;
    std::vector<rexxtest::Arg> (*args)();
};

std::string short_text() { return rexxtest::sample_text(115); }

// A string compression of each library, which deflates on the kept memory.
const LibraryCall kCompressions[] = {
    {"kvtDeflateString", KOVALT_LIBRARY, "KVTDEFLATESTRING",
     [] { return std::vector<rexxtest::Arg>{short_text()}; }},
    {"TmwkString", TAMWICK_LIBRARY, "TMWKSTRING",
     [] {
         const std::string data = short_text();
         return std::vector<rexxtest::Arg>{std::to_string(data.size()), data};
     }},
};

// Each library keeps its own blocks while it is loaded and gives them back
// when it is unloaded.
class KeptByCompression : public ::testing::TestWithParam<LibraryCall> {};

TEST_P(KeptByCompression, GoesBackWhenTheLibraryIsUnloaded)
{
    const LibraryCall& p = GetParam();
    const std::vector<rexxtest::Arg> args = p.args();
    const long before = rexxtest::heap_in_use();
    long loaded;
    {
        rexxtest::Library lib(p.path);
        ASSERT_TRUE(lib.loaded()) << p.path;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(lib.call(p.entry, args).rc, 0u) << p.entry;
        loaded = rexxtest::heap_in_use();
    }
    EXPECT_GE(loaded - before, 4 * 65536) << p.entry;
    EXPECT_LT(rexxtest::heap_in_use() - before, 64 * 1024) << p.entry;
}

// The same with 16 threads calling at once: the blocks that every call took
// are in use by a call, kept, or given back; after the unload the heap is
// back where it was.
TEST_P(KeptByCompression, GoesBackAfterSixteenThreads)
{
    constexpr int kThreads = 16;
    constexpr int kCalls = 1500;
    const LibraryCall& c = GetParam();
    const std::vector<rexxtest::Arg> args = c.args();
    const long before = rexxtest::heap_in_use();
    {
        rexxtest::Library lib(c.path);
        ASSERT_TRUE(lib.loaded()) << c.path;
        std::atomic<int> faults{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kCalls; ++i)
                    if (lib.call(c.entry, args).rc != 0)
                        ++faults;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(faults.load(), 0) << c.entry;
    }
    EXPECT_LT(rexxtest::heap_in_use() - before, 64 * 1024) << c.entry;
}

INSTANTIATE_TEST_SUITE_P(StringWriters, KeptByCompression, ::testing::ValuesIn(kCompressions),
                         rexxtest::RowName());

// The string readers keep their whole-member decompressors between calls;
// the unload gives them back, and the file readers' kept buffers too.
std::string unload_member() { return reftest::member(rexxtest::sample_text(4000)); }

std::vector<rexxtest::Arg> unload_files()
{
    const std::string source = rexxtest::scratch("unload.gz");
    EXPECT_TRUE(rexxtest::write_file(source, unload_member()));
    return {source, rexxtest::scratch("unload")};
}

const LibraryCall kReaders[] = {
    {"kvtInflateString", KOVALT_LIBRARY, "KVTINFLATESTRING",
     [] { return std::vector<rexxtest::Arg>{unload_member()}; }},
    {"DetmwkString", TAMWICK_LIBRARY, "DETMWKSTRING",
     [] {
         const std::string member = unload_member();
         return std::vector<rexxtest::Arg>{std::to_string(member.size()), member};
     }},
    {"kvtInflateFile", KOVALT_LIBRARY, "KVTINFLATEFILE", unload_files},
    {"DetmwkFile", TAMWICK_LIBRARY, "DETMWKFILE", unload_files},
};

class KeptByReader : public ::testing::TestWithParam<LibraryCall> {};

TEST_P(KeptByReader, GoesBackWhenTheLibraryIsUnloaded)
{
    const LibraryCall& c = GetParam();
    const std::vector<rexxtest::Arg> args = c.args();
    const long before = rexxtest::heap_in_use();
    {
        rexxtest::Library lib(c.path);
        ASSERT_TRUE(lib.loaded()) << c.path;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(lib.call(c.entry, args).rc, 0u) << c.entry;
    }
    EXPECT_LT(rexxtest::heap_in_use() - before, 4096) << c.entry << ": kept after the unload";
}

INSTANTIATE_TEST_SUITE_P(StringReaders, KeptByReader, ::testing::ValuesIn(kReaders),
                         rexxtest::RowName());

}  // namespace
