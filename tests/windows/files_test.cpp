// Round trips through files on Windows: every pair of a compressing and a
// decompressing function, on data that a text-mode file would change.
#include "file_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rexxtest::operator<<;

using namespace wintest;

struct Data {
    const char* name;
    std::string bytes;
};

const std::vector<Data>& data_sets()
{
    static const std::vector<Data> sets = {
        {"empty", ""},
        {"one Ctrl-Z", "\x1A"},
        {"line ends only", std::string(5000, '\n') + std::string(5000, '\r') + "\r\n\r\n"},
        {"binary 100 KB", binary_data(100000)},
        {"every byte value", [] {
             std::string s;
             for (int i = 0; i < 256 * 300; ++i)
                 s.push_back(static_cast<char>(i));
             return s;
         }()},
        {"1 MiB past the block sizes", binary_data((1u << 20) + 4097, 11)},
        {"zeros then Ctrl-Z", std::string(200000, '\0') + "\x1A"},
    };
    return sets;
}

struct Pair {
    FileFunction compress;
    FileFunction decompress;
};

std::string row_name(const Pair& p)
{
    return rexxtest::row_name(p.compress) + "_" + rexxtest::row_name(p.decompress);
}

class RoundTrip : public ::testing::TestWithParam<Pair> {};

TEST_P(RoundTrip, GivesBackEveryByte)
{
    const Pair& p = GetParam();
    for (const Data& d : data_sets()) {
        SCOPED_TRACE(d.name);
        const std::string plain = scratch("plain.bin"), packed = scratch("packed.gz"),
                          out = scratch("out.bin");
        ASSERT_TRUE(rexxtest::write_file(plain, d.bytes));
        const int fds = rexxtest::open_fd_count();
        ASSERT_EQ(run(p.compress, plain, packed), p.compress.done);
        ASSERT_EQ(run(p.decompress, packed, out), p.decompress.done);
        EXPECT_EQ(rexxtest::open_fd_count(), fds);

        bool read = false;
        const std::string member = rexxtest::read_file(packed, &read);
        ASSERT_TRUE(read);
        // zlib reads the gzip file as one member of exactly the data.
        const auto unpacked = reftest::gunzip(member);
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_TRUE(*unpacked == d.bytes);
        const std::string back = rexxtest::read_file(out, &read);
        ASSERT_TRUE(read);
        EXPECT_EQ(back.size(), d.bytes.size());
        EXPECT_TRUE(back == d.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileFunctions, RoundTrip,
    ::testing::Values(Pair{kKvtDeflateFile, kKvtInflateFile}, Pair{kTmwkFile, kDetmwkFile},
                      Pair{kKvtDeflateFile, kDetmwkFile}, Pair{kTmwkFile, kKvtInflateFile}),
    rexxtest::RowName());

// A source that is not gzip data is copied as it is by both decompressors,
// byte for byte: nothing is translated on the way in or out.
TEST(PlainSource, IsCopiedUnchanged)
{
    const std::string text = "not gzip\r\nsecond line\n\x1A after Ctrl-Z\r\n" + binary_data(5000);
    for (const FileFunction& f : {kKvtInflateFile, kDetmwkFile}) {
        SCOPED_TRACE(f.entry);
        ASSERT_TRUE(rexxtest::write_file(scratch("plain.txt"), text));
        ASSERT_EQ(run(f, scratch("plain.txt"), scratch("copy.txt")), f.done);
        EXPECT_TRUE(rexxtest::read_file(scratch("copy.txt")) == text);
    }
}

// A longer target is emptied first: nothing of what it held stays behind.
TEST(ExistingTarget, IsReplacedWhole)
{
    const std::string data = binary_data(3000);
    for (const FileFunction& f : kFileFunctions) {
        SCOPED_TRACE(f.entry);
        ASSERT_TRUE(rexxtest::write_file(scratch("source"), source_bytes(f, data)));
        ASSERT_TRUE(rexxtest::write_file(scratch("target"), std::string(1 << 20, 'x')));
        ASSERT_EQ(run(f, scratch("source"), scratch("target")), f.done);
        const std::string written = rexxtest::read_file(scratch("target"));
        if (!f.reads_gzip)
            EXPECT_TRUE(reftest::gunzip(written) == data);
        else
            EXPECT_TRUE(written == data);
    }
}

}  // namespace
